// CAnimatedSkeleton: a skinned model's skeleton with its clips, eight prioritised animation channels
// and one rotation mixer per bone. Created by the model loader and owned by the model; the scene adds
// and plays clips, the frame update advances it, the model's draw takes its skinning matrices.
//
// Threads: Update, PlayAnimation and StopChannel touch only this object's own state (bones, tracks,
// channels, mixers) and read the clip keys, which are shared between skeletons but never written
// after loading; so different skeletons may be updated on different threads at once. Not at the
// same time as that: constructing or destroying skeletons and AddAnimation (the log, the clip
// cache's locked map), GetSkinningMatrices (it fills the one shared skinning_matrices array), and
// two calls on one skeleton. Tracks with end mode RANDOM draw from the process-wide rand().
#pragma once

#include "anim/root_motion.h"
#include "anim/skeletal_animation_channel.h"
#include "anim/skeleton.h"

#include <cstdint>
#include <string>
#include <vector>

class CBoneMixerSet;
class CControllerSkeletalAnimation;
class CMemFile;

class CAnimatedSkeleton
{
public:
    static constexpr int kChannelCount = 8; // channel k blends at priority k; 7 overrides all others

    // Reads bone_count bone records from f's cursor and sets up the mixers and channels.
    CAnimatedSkeleton(CMemFile& f, unsigned bone_count);
    // Deletes the clips, then the mixers, then the channels' weights, and last the bones.
    ~CAnimatedSkeleton();

    CAnimatedSkeleton(const CAnimatedSkeleton&) = delete; // owns clips, mixers and bones
    CAnimatedSkeleton& operator=(const CAnimatedSkeleton&) = delete;

    CSkeleton& GetSkeleton() { return skeleton; }
    const CSkeleton& GetSkeleton() const { return skeleton; }
    // False when the bone records ended early (the skeleton then holds the complete ones only);
    // the model loader may refuse the model.
    bool IsLoaded() const { return loaded; }

    // Reads nothing: clips come from animation files through AddAnimation.
    void LoadAnimations(CMemFile& f, int count);
    // Creates a clip named path, loads it (a clip whose file fails still joins, without tracks) and
    // adds it to channel 0 to 7; any other channel adds nothing.
    void AddAnimation(const std::string& path, int channel);
    // Null outside [0, GetAnimationCount()).
    CControllerSkeletalAnimation* GetAnimation(int index) const;
    int GetAnimationCount() const { return static_cast<int>(animations.size()); }
    // Plays clip index on the channel that holds it; an index outside the list is ignored.
    void PlayAnimation(int index);
    // Fades out what plays on the channel; a channel outside 0 to 7 is ignored.
    void StopChannel(int channel);
    const CSkeletalAnimationChannel* GetChannel(int channel) const;
    // Gives the channel a weight in [0, 1] per bone (one value per bone of the skeleton, e.g.
    // GetSkeleton().BranchMask("Spine") for the upper body) that multiplies its clips' weights on
    // each bone; an empty mask removes it. Off by default. False, changing nothing, for a channel
    // outside 0 to 7, one without clips, or a mask of another length.
    bool SetChannelMask(int channel, const std::vector<float>& mask);
    // Plays the channel's clips (those it holds and later ones) as additive layers over the other
    // channels' blend: each clip's difference from its own first frame, or, with reference_clip
    // (an index of GetAnimation), from that clip's first frame on the bones it animates, scaled by
    // the channel's weight (and mask); additive false plays them as plain clips again. Off by
    // default. False, changing nothing, for a channel outside 0 to 7 or a reference_clip that is
    // neither -1 nor a clip index.
    bool SetChannelAdditive(int channel, bool additive, int reference_clip = -1);
    // Translation tracks in mixed playback: the clips' position tracks (those added and later
    // ones) are blended per bone by the same priority budget, weights and masks as the rotations,
    // linearly (the unspent budget goes to the bind translation; an additive channel adds its clips'
    // differences from their first keys), and the pose is bind_local * T(position) * R(rotation).
    // Off (the default), the position tracks are not stepped and the bones keep their bind
    // translations; turning it off puts them back there.
    void SetTranslationTracks(bool on);
    bool HasTranslationTracks() const { return translations; }
    // Root motion: every frame the root bone's move over the ground and its turn about +y are taken
    // out of its pose (it plays in place; vertical motion stays) and reported by GetRootMotion for
    // the owner to apply to the model's transform (CRootMotion: each clip's own change, across its
    // loops, blended by the clips' shares). root_bone names the bone; empty takes the first bone
    // without a parent. Turns translation tracks on (the moves are the root's position tracks).
    // False, changing nothing, for a name the skeleton lacks or a skeleton without bones. Off by
    // default; SetRootMotion(false) turns it off (translation tracks stay as they are).
    bool SetRootMotion(bool on, const std::string& root_bone = "");
    bool HasRootMotion() const;
    // The last frame's root motion: zero while root motion is off and before the first frame.
    ROOT_MOTION GetRootMotion() const;

    // One animation step of dt seconds: reset pose, channel fades, mixers, world and skinning
    // matrices. Once per frame; allocates nothing.
    void Update(float dt);
    // Fills the shared skinning_matrices with at most 32 matrices, sets skinning_count and returns
    // the array. Just before this skeleton's mesh is drawn.
    mat4* GetSkinningMatrices() const;

private:
    // What a frame reads comes first: the skeleton, the mixers, which channels hold clips, then the
    // channels.
    CSkeleton skeleton; // first: destroyed last, after every track that writes into the bones
    CBoneMixerSet* bone_mixers = nullptr; // owned
    uint8_t used_channels = 0;            // bit k: channel k holds a clip (the others' Update does nothing)
    bool loaded = false;
    bool translations = false;
    CSkeletalAnimationChannel channels[kChannelCount];
    std::vector<CControllerSkeletalAnimation*> animations; // owned, in the order added
};
