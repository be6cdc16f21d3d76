// Writes the humanoid, its texture and its four clips.
#include "tools/makedata/clip_generator.h"
#include "tools/makedata/demo_assets.h"
#include "tools/makedata/gen_model_io.h"
#include "tools/makedata/humanoid_generator.h"
#include "tools/makedata/image_file_writer.h"

#include <cstdio>

// Saves the model, then its texture, then one animation file per clip, all under runDir. A failed
// save clears the result but does not stop the rest, so a single run reports each file that could
// not be written.
bool GenerateCharacterData(const std::string& runDir)
{
    GEN_MODEL model;
    BuildHumanoid(model);
    // SaveGenModel prints its own error line, so only its result is kept here.
    bool ok = SaveGenModel(JoinPath(runDir, "mocap2.xq2"), model);
    const std::string texture = JoinPath(runDir, std::string("textury/") + kHumanoidTexture);
    if (!SaveImage(texture, PaintHumanoidTexture()))
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", texture.c_str());
        ok = false;
    }
    for (int clip = 0; clip < kHumanoidClipCount; ++clip)
    {
        const std::string path = JoinPath(runDir, HumanoidClipFile(clip));
        if (!SaveAnimation(path.c_str(), BuildHumanoidClip(clip)))
        {
            std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}
