// BenchFolder: a fresh folder under /tmp that is the current directory while a benchmark runs (the
// loaders write log.txt there); the previous directory is restored and the folder removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

struct BenchFolder
{
    std::string path;
    std::string previous;
    BenchFolder()
    {
        previous = std::filesystem::current_path().string();
        char templ[] = "/tmp/anim_bench_XXXXXX";
        if (!mkdtemp(templ) || chdir(templ) != 0)
            std::abort();
        path = templ;
    }
    ~BenchFolder()
    {
        if (chdir(previous.c_str()) != 0)
            std::abort();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    BenchFolder(const BenchFolder&) = delete; // owns the folder
    BenchFolder& operator=(const BenchFolder&) = delete;
};
