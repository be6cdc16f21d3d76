// Writes the environment model and its textures.
#include "tools/makedata/demo_assets.h"
#include "tools/makedata/gen_model_io.h"
#include "tools/makedata/image_file_writer.h"
#include "tools/makedata/scene_generator.h"
#include "tools/makedata/scene_textures.h"

#include <cstdio>

// Builds the environment model, prints its object counts and saves it, then paints each scene
// texture and saves it under textury/ in runDir. A failed save turns the result to false but does
// not end the loop, so the remaining textures are still attempted.
bool GenerateSceneData(const std::string& runDir)
{
    GEN_MODEL model;
    const SCENE_STATS stats = BuildScene(model);
    std::printf("makedata: scene with %d houses, %d trees, %d rocks\n", stats.houses, stats.trees,
                stats.rocks);
    bool ok = SaveGenModel(JoinPath(runDir, "scena.xq2"), model);
    for (int t = 0; t < kSceneTextureCount; ++t)
    {
        const std::string path = JoinPath(runDir, std::string("textury/") + SceneTextureFile(t));
        if (!SaveImage(path, PaintSceneTexture(t)))
        {
            std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}
