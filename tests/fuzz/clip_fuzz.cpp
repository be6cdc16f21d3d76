// Fuzzes the ".xqa" clip reader and what plays a clip. Each input is played on a fixed 32-bone chain
// (bone ids 0 to 31 exist, the most a model holds) and on the demo character's own skeleton (the
// humanoid makedata writes into mocap2.xq2, 22 bones): alone on each, as the viewer plays a clip, and
// on the humanoid also together with the demo's generated walk on channel 0, as the demo plays its
// clips. A clip that loads is stepped, so its key times and values reach the curve graphs, the slerp
// and the bone mixers (alone, a clip that keys only some bones, as the hello wave does, leaves the
// mixers bones without inputs beside those with them); a clip that fails joins without tracks. The
// demo's generated clips are in the committed corpus under their own names.
#include "fuzz/fuzz_support.h"

#include "anim/animated_skeleton.h"
#include "core/mem_file.h"
#include "tools/makedata/clip_generator.h"
#include "tools/makedata/humanoid_rig.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/skeleton_writer.h"

#include <string>
#include <vector>

namespace
{
constexpr unsigned kChainBones = 32;
constexpr unsigned kHumanoidBones = kHumanoidBoneCount;

void WriteBones(const char* path, const std::vector<BONE_RECORD>& bones)
{
    CBinaryWriter out;
    WriteBoneRecords(out, bones);
    const std::string bytes = out.Str();
    WriteInput(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Steps the skeleton through a still frame, a frame at 25 Hz, half a second (inside the one-second
// cross-fade) and three seconds (long past it), then skins it.
void Step(CAnimatedSkeleton& skeleton)
{
    for (float dt : {0.0f, 0.04f, 0.5f, 3.0f})
        skeleton.Update(dt);
    skeleton.GetSkinningMatrices();
}

// Plays the input clip c.xqa on channel of the skeleton in bones_path (bone_count records), alone or
// after the walk on channel 0: on channel 0 the input then takes over from the walk in a cross-fade,
// above it the two blend.
void Play(const char* bones_path, unsigned bone_count, int channel, bool over_walk)
{
    CMemFile f(bones_path);
    CAnimatedSkeleton skeleton(f, bone_count);
    Require(skeleton.IsLoaded(), "the fixed skeleton loads");
    if (over_walk)
    {
        skeleton.AddAnimation("walk.xqa", 0);
        skeleton.PlayAnimation(0);
    }
    skeleton.AddAnimation("c.xqa", channel);
    skeleton.PlayAnimation(skeleton.GetAnimationCount() - 1);
    Step(skeleton);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    // A chain of bones, each one unit above its parent and turned a little about its own axis.
    std::vector<BONE_RECORD> chain(kChainBones);
    for (unsigned i = 0; i < kChainBones; ++i)
    {
        chain[i].name = "bone" + std::to_string(i);
        chain[i].parent = static_cast<int>(i) - 1;
        chain[i].position = vec(0, 1, 0);
        chain[i].rotation = vec4(0, 0.0998334f, 0, 0.9950042f);
    }
    WriteBones("chain.bin", chain);
    // The demo character's skeleton and walk, from the code that generates the run folder.
    WriteBones("humanoid.bin", HumanoidBones());
    Require(SaveAnimation("walk.xqa", BuildHumanoidClip(kClipWalk)), "the walk clip is written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("c.xqa", data, size);
    // Channel from the input, so every priority and the overriding channel 7 are reached.
    const int channel = size > 0 ? data[size - 1] % CAnimatedSkeleton::kChannelCount : 0;
    Play("chain.bin", kChainBones, channel, false);
    Play("humanoid.bin", kHumanoidBones, channel, false);
    Play("humanoid.bin", kHumanoidBones, channel, true);
    return 0;
}
