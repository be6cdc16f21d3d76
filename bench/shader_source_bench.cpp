// Cost of the shader include preprocessor on include bombs and on an ordinary shader: a diamond of
// sixteen levels (each file including the next one twice, cut at the 1 MiB cap), one file
// including a small file 20,000 times, and a 3 KB shader including two 1 KB files.
#include "bench/bench_folder.h"
#include "render/shader_source.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{
void Write(const std::string& name, const std::string& text)
{
    FILE* f = std::fopen(("shaders/" + name).c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void Run(benchmark::State& state, const char* top)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::remove("log.txt"); // every iteration logs the same lines
        const auto text = LoadShaderSource(top);
        bytes = text ? text->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}

void Diamond(benchmark::State& state)
{
    BenchFolder folder;
    mkdir("shaders", 0755);
    const std::string payload(48, 'p');
    for (int i = 0; i < 16; ++i)
    {
        const std::string next = "d" + std::to_string(i + 1) + ".glsl";
        Write("d" + std::to_string(i) + ".glsl",
              "#include " + next + "\n#include " + next + "\n" + payload + "\n");
    }
    Write("d16.glsl", payload + "\n");
    Run(state, "d0.glsl");
}
BENCHMARK(Diamond)->Unit(benchmark::kMillisecond);

void ManySmallIncludes(benchmark::State& state)
{
    BenchFolder folder;
    mkdir("shaders", 0755);
    Write("s.glsl", "float s;\n");
    std::string top;
    for (int i = 0; i < 20000; ++i)
        top += "#include s.glsl\n";
    Write("many.frag", top);
    Run(state, "many.frag");
}
BENCHMARK(ManySmallIncludes)->Unit(benchmark::kMillisecond);

void OrdinaryShader(benchmark::State& state)
{
    BenchFolder folder;
    mkdir("shaders", 0755);
    std::string lib;
    for (int i = 0; i < 32; ++i)
        lib += "vec4 helper" + std::to_string(i) + "(vec4 v) { return v * 0.5; }\n";
    Write("lib_a.glsl", lib.substr(0, 1024));
    Write("lib_b.glsl", lib.substr(0, 1024));
    std::string main = "#version 330 core\n#include lib_a.glsl\n#include lib_b.glsl\n";
    while (main.size() < 3072)
        main += "uniform mat4 bones[32]; // skinning matrices, one per bone\n";
    Write("main.vert", main + "void main() {}\n");
    Run(state, "main.vert");
}
BENCHMARK(OrdinaryShader)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
