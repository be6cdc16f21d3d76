// Fuzzes the ".xqa" clip reader: the input is a clip file for a fixed 32-bone skeleton (bone ids 0
// to 31 exist). A clip that loads is played on a channel and stepped, so its key times and values
// reach the curve graphs, the slerp and the bone mixers; a clip that fails joins without tracks.
#include "fuzz/fuzz_support.h"

#include "anim/animated_skeleton.h"
#include "core/mem_file.h"
#include "tools/writers/skeleton_writer.h"

#include <string>
#include <vector>

namespace
{
constexpr unsigned kBones = 32;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    // A chain of bones, each one unit above its parent and turned a little about its own axis.
    std::vector<BONE_RECORD> bones(kBones);
    for (unsigned i = 0; i < kBones; ++i)
    {
        bones[i].name = "bone" + std::to_string(i);
        bones[i].parent = static_cast<int>(i) - 1;
        bones[i].position = vec(0, 1, 0);
        bones[i].rotation = vec4(0, 0.0998334f, 0, 0.9950042f);
    }
    CBinaryWriter out;
    WriteBoneRecords(out, bones);
    const std::string bytes = out.Str();
    WriteInput("bones.bin", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("c.xqa", data, size);
    CMemFile f("bones.bin");
    CAnimatedSkeleton skeleton(f, kBones);
    Require(skeleton.IsLoaded(), "the fixed skeleton loads");
    // Channel from the input, so every priority and the overriding channel 7 are reached.
    const int channel = size > 0 ? data[size - 1] % CAnimatedSkeleton::kChannelCount : 0;
    skeleton.AddAnimation("c.xqa", channel);
    skeleton.PlayAnimation(0);
    for (float dt : {0.0f, 0.04f, 0.5f, 3.0f})
        skeleton.Update(dt);
    skeleton.GetSkinningMatrices();
    return 0;
}
