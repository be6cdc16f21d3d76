// makedata RUN_DIR: builds the demo's run folder - its folders, config.ini and every generated data
// file - with the same bytes on every run. A new generator is one line in kGenerators.
#include "tools/makedata/demo_assets.h"
#include "tools/makedata/textures.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// The folders the program and its data expect next to config.ini.
const char* const kFolders[] = {"shaders", "textury", "screenshots"};

// The canonical settings: window client area 800 x 600, 32-bit colour, windowed.
const char kConfigText[] = "[Grafika]\nsirka 800\nvyska 600\nbpp 32\nfullscreen 0\n";

bool WriteConfig(const std::string& runDir)
{
    const std::string path = runDir + "/config.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fputs(kConfigText, f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct Generator
{
    const char* what;
    bool (*run)(const std::string& runDir);
};

const Generator kGenerators[] = {
    {"config.ini", WriteConfig},
    {"scene", GenerateSceneData},
    {"character", GenerateCharacterData},
    {"morph mesh", GenerateMorphData},
    {"tank", GenerateTankData},
    {"renderer textures", WriteRendererTextures},
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: makedata RUN_DIR\n");
        return 2;
    }
    const std::string runDir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(runDir, ec);
    for (const char* folder : kFolders)
        std::filesystem::create_directories(runDir + "/" + folder, ec);
    if (!std::filesystem::is_directory(runDir + "/textury"))
    {
        std::fprintf(stderr, "makedata: cannot create the folders of %s\n", runDir.c_str());
        return 1;
    }

    int failures = 0;
    for (const Generator& g : kGenerators)
    {
        if (!g.run(runDir))
        {
            std::fprintf(stderr, "makedata: %s failed\n", g.what);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
