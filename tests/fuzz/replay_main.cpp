// A stand-in for libFuzzer's driver: runs a harness once on every file named on the command line
// or found (not recursively) in a folder named there, so the normal compiler's sanitizer build
// replays the committed corpora and reproducers. Exits non-zero when no input was found.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        const std::filesystem::path arg = std::filesystem::absolute(argv[i], ec);
        if (std::filesystem::is_directory(arg, ec))
        {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    files.push_back(entry.path().string());
        }
        else if (std::filesystem::is_regular_file(arg, ec))
            files.push_back(arg.string());
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
    {
        std::fprintf(stderr, "replay: no input found\n");
        return 1;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string& name : files)
    {
        std::ifstream in(name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", name.c_str(), bytes.size());
        // A copy of exactly the file's size, so reading one byte past it is caught.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        static const uint8_t kEmpty = 0;
        LLVMFuzzerTestOneInput(data.empty() ? &kEmpty : data.data(), data.size());
    }
    std::printf("replay: %zu inputs ran\n", files.size());
    return 0;
}
