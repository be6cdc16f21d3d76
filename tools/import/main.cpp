// xq2import INPUT OUTDIR [--height H] [-q] | --onto TARGET.xq2 INPUT [--map FILE] [-q] | INPUT --list |
// --help | --version: turns a glTF 2.0, FBX, Collada or BVH file into a model, its clips, its morph targets
// and its textures in the formats the system reads, or its clips into clips of another model.
#include "tools/import/import_job.h"

#include <assimp/version.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr const char* kVersion = "1.1"; // the importer's own; the formats it writes are those of the readers

const char* const kUsage =
    "usage: xq2import INPUT OUTDIR [--height H] [-q]   convert a glTF 2.0, FBX, Collada or BVH file\n"
    "       xq2import --onto TARGET.xq2 INPUT [--map FILE] [-q]\n"
    "                                                  the input's clips for the target's skeleton,\n"
    "                                                  written beside it as TARGET_CLIP.xqa\n"
    "       xq2import INPUT --list                     show what the file holds, write nothing\n"
    "options:\n"
    "  --height H   model units the result stands tall, 0.01 to 100000 (default 180)\n"
    "  -q           errors only: no warnings, no summary\n"
    "  --list       list meshes, bones and animations\n"
    "  --map FILE   with --onto: lines \"source target\" pairing bones the naming table does not\n"
    "  --help       this text;  --version  the importer's and Assimp's versions\n";

// A command line that does not parse: one line, the forms it may take.
int Usage()
{
    std::fprintf(
        stderr,
        "usage: xq2import INPUT OUTDIR [--height H] [-q] | --onto TARGET.xq2 INPUT [--map FILE] [-q] | "
        "INPUT --list | --help | --version\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    IMPORT_OPTIONS options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::printf("%s", kUsage);
            return 0;
        }
        if (arg == "--version")
        {
            std::printf("xq2import %s (Assimp %u.%u.%u)\n", kVersion, aiGetVersionMajor(),
                        aiGetVersionMinor(), aiGetVersionRevision());
            return 0;
        }
        if (arg == "--list")
        {
            options.list = true;
        }
        else if (arg == "-q" || arg == "--quiet")
        {
            options.quiet = true;
        }
        else if (arg == "--height")
        {
            if (i + 1 >= argc)
                return Usage();
            char* end = nullptr;
            options.height = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(options.height >= IMPORT_OPTIONS::kMinHeight) ||
                options.height > IMPORT_OPTIONS::kMaxHeight)
            {
                std::fprintf(stderr,
                             "xq2import: --height takes a number of model units from %g to %g, not \"%s\"\n",
                             IMPORT_OPTIONS::kMinHeight, IMPORT_OPTIONS::kMaxHeight, argv[i]);
                return 2;
            }
        }
        else if (arg == "--onto" || arg == "--map")
        {
            if (i + 1 >= argc)
                return Usage();
            (arg == "--onto" ? options.onto : options.map) = argv[++i];
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            std::fprintf(stderr, "xq2import: unknown option %s\n", arg.c_str());
            return Usage();
        }
        else
        {
            positional.push_back(arg);
        }
    }
    if (!options.onto.empty())
    {
        if (positional.size() != 1 || options.list)
            return Usage();
        options.input = positional[0];
        return RunRetarget(options);
    }
    if (positional.empty() || positional.size() > 2 || (positional.size() < 2 && !options.list) ||
        !options.map.empty())
        return Usage();
    options.input = positional[0];
    if (positional.size() > 1)
        options.out_dir = positional[1];
    return RunImport(options);
}
