// Construction from bone records, clip registration, playback requests and the per-frame step.
#include "anim/animated_skeleton.h"

#include "anim/bone_mixer_set.h"
#include "anim/frame_buffers.h"
#include "anim/skeletal_animation.h"
#include "core/mem_file.h"

// Builds a model's bones, mixers and channels, and runs them each frame. A clip is owned by the
// animations list and lent to one channel, and playing it means asking the channels in turn until
// one accepts it. In a frame the channels settle the weights, the mixers turn the weighted tracks
// into bone poses, and the matrices are computed from those. The option setters check their
// arguments here and leave the work to the channel or the mixer set.
CAnimatedSkeleton::CAnimatedSkeleton(CMemFile& f, unsigned bone_count)
{
    // The bones must be read before the mixer set is built over them. A failed load is only
    // recorded, and construction goes on.
    loaded = skeleton.Load(f, bone_count);
    bone_mixers = new CBoneMixerSet(&skeleton);
    for (CSkeletalAnimationChannel& channel : channels)
        channel.SetMixers(bone_mixers);
}

CAnimatedSkeleton::~CAnimatedSkeleton()
{
    // The clips were built with a pointer to the skeleton, so they go while it, the channels and
    // the mixers still exist.
    for (CControllerSkeletalAnimation* clip : animations)
        delete clip;
    animations.clear();
    delete bone_mixers;
    bone_mixers = nullptr;
    // The channels, then the skeleton, are destroyed as members, in that order.
}

void CAnimatedSkeleton::LoadAnimations(CMemFile& /*f*/, int /*count*/) {}

void CAnimatedSkeleton::AddAnimation(const std::string& path, int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CControllerSkeletalAnimation* clip = new CControllerSkeletalAnimation(path, &skeleton);
    // The result is not consulted: a clip that fails to load still takes an index, so indices
    // follow the order of accepted calls.
    clip->Load(path);
    animations.push_back(clip);
    clip->SetState(CController::WAITING);
    channels[channel].AddAnimation(clip, static_cast<signed char>(channel));
    // Channel 3 sets bit 3, the value 8. The bit is never cleared, as clips leave only in the
    // destructor.
    used_channels = static_cast<uint8_t>(used_channels | (1u << channel));
}

CControllerSkeletalAnimation* CAnimatedSkeleton::GetAnimation(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= animations.size())
        return nullptr;
    return animations[static_cast<size_t>(index)];
}

void CAnimatedSkeleton::PlayAnimation(int index)
{
    CControllerSkeletalAnimation* clip = GetAnimation(index);
    if (!clip)
        return;
    // The channel of a clip is not stored here, so each is asked in order and the first that
    // accepts ends the search.
    for (CSkeletalAnimationChannel& channel : channels)
        if (channel.Play(clip))
            return;
}

void CAnimatedSkeleton::StopChannel(int channel)
{
    if (channel >= 0 && channel < kChannelCount)
        channels[channel].Stop();
}

const CSkeletalAnimationChannel* CAnimatedSkeleton::GetChannel(int channel) const
{
    if (channel < 0 || channel >= kChannelCount)
        return nullptr;
    return &channels[channel];
}

bool CAnimatedSkeleton::SetChannelMask(int channel, const std::vector<float>& mask)
{
    if (channel < 0 || channel >= kChannelCount)
        return false;
    return channels[channel].SetBoneMask(mask);
}

bool CAnimatedSkeleton::SetChannelAdditive(int channel, bool additive, int reference_clip)
{
    // With three clips, -1 to 2 are accepted; -1 leaves the reference list empty.
    if (channel < 0 || channel >= kChannelCount || reference_clip < -1 ||
        reference_clip >= GetAnimationCount())
        return false;
    std::vector<const CCurveGraphSlerp*> reference_of_bone;
    if (reference_clip >= 0)
    {
        // Bone by bone as the clips' tracks were registered (by the skeleton's bone index).
        reference_of_bone.assign(bone_mixers->GetMixerCount(), nullptr);
        for (const auto& entry : animations[static_cast<size_t>(reference_clip)]->GetBonesKeyframed())
        {
            // Tracks for bones the skeleton lacks are dropped. A bone without a rotation track
            // keeps a null reference.
            const int b = skeleton.GetBoneIndex(entry.bone);
            if (entry.rot_graph && b >= 0 && static_cast<size_t>(b) < reference_of_bone.size())
                reference_of_bone[static_cast<size_t>(b)] = entry.rot_graph;
        }
    }
    return channels[channel].SetAdditive(additive, reference_of_bone);
}

void CAnimatedSkeleton::SetTranslationTracks(bool on)
{
    // Only a change goes further, so the channels see attach and forget calls strictly in turn.
    if (on == translations)
        return;
    translations = on;
    if (!on)
        bone_mixers->ClearPositions();
    for (CSkeletalAnimationChannel& channel : channels)
        if (on)
            channel.AttachPositions();
        else
            channel.ForgetPositions();
}

bool CAnimatedSkeleton::SetRootMotion(bool on, const std::string& root_bone)
{
    if (!on)
    {
        // An index of -1 fails the mixer set's range test, which is how it is told to drop root
        // motion.
        bone_mixers->SetRootMotion(-1);
        return true;
    }
    int root = -1;
    for (unsigned i = 0; i < skeleton.GetBoneCount() && root < 0; ++i)
    {
        const CBone* bone = skeleton.GetBone(static_cast<int>(i));
        if (root_bone.empty() ? !bone->GetParent() : bone->Name() == root_bone)
            root = static_cast<int>(i);
    }
    // Tested before translation tracks are turned on, so that a failed search leaves the skeleton
    // as it was.
    if (root < 0 || static_cast<size_t>(root) >= bone_mixers->GetMixerCount())
        return false;
    SetTranslationTracks(true);
    bone_mixers->SetRootMotion(root);
    return true;
}

bool CAnimatedSkeleton::HasRootMotion() const
{
    return bone_mixers->GetRootMotion() != nullptr;
}

ROOT_MOTION CAnimatedSkeleton::GetRootMotion() const
{
    const ROOT_MOTION* motion = bone_mixers->GetRootMotion();
    return motion ? *motion : ROOT_MOTION();
}

void CAnimatedSkeleton::Update(float dt)
{
    // The channels move weights only, so the pose reset may as well follow them; with the mixers'
    // bones still the skeleton's list, reset, mixing and matrices run as the frame's pipeline.
    bone_mixers->AskForFrame();
    // The skeleton's bone list, which GetSkinningMatrices reads after the frame.
    AskForLines(skeleton.BoneList(), skeleton.GetBoneCount() * sizeof(CBone*));
    // A loop of its own, so that every used channel's entries are requested before the first is
    // updated. Prefetching is a hint and changes no result.
    for (int c = 0; c < kChannelCount; ++c)
        if (used_channels & (1u << c))
            __builtin_prefetch(channels[c].EntriesLine());
    for (int c = 0; c < kChannelCount; ++c)
        if (used_channels & (1u << c))
            channels[c].Update(dt);
    if (bone_mixers->CoversSkeleton(skeleton))
    {
        bone_mixers->UpdateWithMatrices(dt);
        return;
    }
    // The same work in separate steps: the reset must precede mixing, or it would wipe the mixed
    // pose, and the matrices need the finished pose.
    skeleton.ResetPose();
    bone_mixers->Update(dt);
    skeleton.UpdateMatrices();
}

mat4* CAnimatedSkeleton::GetSkinningMatrices() const
{
    // The array is shared, so its contents last only until another skeleton fills it.
    return skeleton.CopySkinningMatrices();
}
