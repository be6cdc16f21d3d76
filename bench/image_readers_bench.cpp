// Cost of the image readers: decoding a 1024 x 1024 bitmap from memory, refusing bitmaps whose
// headers promise far more than the file holds, and reading every third-party malformed BMP, TGA
// and JPEG file (each must be refused or decoded in milliseconds).
#include "platform/bmp_decoder.h"
#include "render/image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <dirent.h>
#include <string>
#include <vector>

namespace
{
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit bottom-up bitmap header for width x height, followed by pixelBytes bytes of pixels.
std::string Bitmap(int32_t width, int32_t height, size_t pixelBytes)
{
    std::string f = "BM";
    Put32(f, static_cast<uint32_t>(54 + pixelBytes));
    Put32(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, static_cast<uint32_t>(width));
    Put32(f, static_cast<uint32_t>(height));
    f += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i)
        Put32(f, 0);
    f.append(pixelBytes, '\x5A');
    return f;
}

void DecodeLarge(benchmark::State& state)
{
    const std::string file = Bitmap(1024, 1024, 1024 * 1024 * 3);
    for (auto _ : state)
    {
        DIB_IMAGE image;
        benchmark::DoNotOptimize(
            DecodeDIBImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(DecodeLarge)->Unit(benchmark::kMillisecond);

// Headers claiming 16384 x 1024 or 2^31 rows over 100 bytes of pixels.
void RefuseHostileHeader(benchmark::State& state)
{
    const std::string file = Bitmap(16384, state.range(0) ? 1024 : -2147483647, 100);
    for (auto _ : state)
    {
        DIB_IMAGE image;
        if (DecodeDIBImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image))
            state.SkipWithError("a hostile header was accepted");
    }
}
BENCHMARK(RefuseHostileHeader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The third-party data sit next to the repository: <repo>/../shared/realdata.
std::string RealData()
{
    const std::string source = __FILE__; // <repo>/bench/image_readers_bench.cpp
    const size_t bench = source.rfind("/bench/");
    return (bench == std::string::npos ? std::string(".") : source.substr(0, bench)) + "/../shared/realdata";
}

std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return out;
}

// Every malformed sample once per iteration; state.range(0): 0 BMP, 1 TGA, 2 JPEG.
void ReadMalformedSet(benchmark::State& state)
{
    static const char* kSets[] = {"bmp", "tga", "jpeg"};
    const std::vector<std::string> files = Files(RealData() + "/images/malformed/" + kSets[state.range(0)]);
    if (files.empty())
    {
        state.SkipWithError("no third-party images");
        return;
    }
    for (auto _ : state)
        for (const std::string& f : files)
        {
            CImage image;
            if (state.range(0) == 0)
                benchmark::DoNotOptimize(image.LoadBMP(f.c_str()));
            else if (state.range(0) == 1)
                benchmark::DoNotOptimize(image.LoadTGA(f.c_str()));
            else
                benchmark::DoNotOptimize(image.LoadJPG(f.c_str()));
        }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadMalformedSet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
