// xq2import INPUT OUTDIR [--height H] [--list]: turns a glTF 2.0, FBX, Collada or BVH file into a
// model, its clips, its morph targets and its textures in the formats the system reads.
#include "tools/import/import_job.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: xq2import INPUT OUTDIR [--height H] [--list]\n");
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
        if (arg == "--list")
        {
            options.list = true;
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
                std::fprintf(stderr, "xq2import: --height takes a number of model units from %g to %g, not \"%s\"\n",
                             IMPORT_OPTIONS::kMinHeight, IMPORT_OPTIONS::kMaxHeight, argv[i]);
                return 2;
            }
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
    if (positional.empty() || positional.size() > 2 || (positional.size() < 2 && !options.list))
        return Usage();
    options.input = positional[0];
    if (positional.size() > 1)
        options.out_dir = positional[1];
    return RunImport(options);
}
