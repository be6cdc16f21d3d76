// Writes the tank and its baked texture.
#include "tools/makedata/demo_assets.h"
#include "tools/makedata/gen_model_io.h"
#include "tools/makedata/image_file_writer.h"
#include "tools/makedata/tank_generator.h"

#include <cstdio>

// Builds the tank in memory, then writes the model and its texture under runDir. The texture is
// attempted even when the model fails, and the result is true only if both succeed.
bool GenerateTankData(const std::string& runDir)
{
    GEN_MODEL model;
    GEN_IMAGE texture;
    BuildTank(model, texture);
    bool ok = SaveGenModel(JoinPath(runDir, "T34_ao.xq2"), model);
    const std::string path = JoinPath(runDir, std::string("textury/") + kTankTexture);
    if (!SaveImage(path, texture))
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
        ok = false;
    }
    return ok;
}
