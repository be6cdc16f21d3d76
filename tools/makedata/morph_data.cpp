// Writes the morph mesh, its texture and its targets.
#include "tools/makedata/demo_assets.h"
#include "tools/makedata/gen_model_io.h"
#include "tools/makedata/image_file_writer.h"
#include "tools/makedata/morph_generator.h"

#include <cstdio>

// Builds the ball once and writes the model, its morph targets and its texture, carrying on after
// a failed save and returning false if one failed.
bool GenerateMorphData(const std::string& runDir)
{
    GEN_MODEL model;
    BuildMorphModel(model);
    bool ok = SaveGenModel(JoinPath(runDir, "morph1.xq2"), model);
    const int vertexCount = static_cast<int>(model.meshes.front().vertices.size());
    // The call stands before && ok so that it runs even when saving the model failed.
    ok = SaveGenMorphTargets(JoinPath(runDir, "targets.xq2morph"), vertexCount, kMorphTargetCount,
                             BuildMorphTargets(model)) &&
         ok;
    const std::string texture = JoinPath(runDir, std::string("textury/") + kMorphTexture);
    if (!SaveImage(texture, PaintMorphTexture()))
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", texture.c_str());
        ok = false;
    }
    return ok;
}
