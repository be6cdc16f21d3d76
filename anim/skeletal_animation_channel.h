// CSkeletalAnimationChannel: a group of clips that plays one clip at a time and cross-fades to
// another over one second, owning the blend weight of each clip. CAnimatedSkeleton holds eight.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class CBoneMixerSet;
class CControllerSkeletalAnimation;
class CCurveGraphSlerp;

class CSkeletalAnimationChannel
{
public:
    // Length of a cross-fade or a fade-out, in seconds of frame time.
    static constexpr float kFadeTime = 1.0f;

    CSkeletalAnimationChannel() = default;
    ~CSkeletalAnimationChannel();

    CSkeletalAnimationChannel(const CSkeletalAnimationChannel&) = delete; // owns the weights
    CSkeletalAnimationChannel& operator=(const CSkeletalAnimationChannel&) = delete;

    // The mixers the channel's clips are attached to; set before AddAnimation.
    void SetMixers(CBoneMixerSet* m) { mixers = m; }
    // Puts the clip in WAITING with weight 0 and attaches its rotation tracks to the mixers at this
    // priority. Refused with an information line while no mixers are set.
    void AddAnimation(CControllerSkeletalAnimation* clip, signed char priority);
    // Starts the clip: at full weight when nothing plays, else as a cross-fade from the playing clip.
    // False, changing nothing, when the clip is not one of this channel's.
    bool Play(CControllerSkeletalAnimation* clip);
    // Fades out whatever plays or fades in.
    void Stop();
    // Advances the fades by dt seconds. Once per frame, before the mixers.
    void Update(float dt);
    // A weight in [0, 1] per bone of the skeleton multiplying the channel's weight on that bone
    // (CBoneMixerSet::SetMask), for the clips it holds and the ones added later; empty: no mask.
    // False, changing nothing, without clips or with a mask of another length than the bone count.
    bool SetBoneMask(const std::vector<float>& mask);
    // The channel's mask (empty: none).
    const std::vector<float>& GetBoneMask() const;
    // Plays the channel's clips, those it holds and the ones added later, as additive layers
    // (CBoneMixerSet::SetAdditive: each clip's difference from its first frame, or per bone from
    // the first key of reference_of_bone[b] where given, on top of the other channels' blend), or
    // as plain clips again. False, changing nothing, while no mixers are set or with a list of
    // another length than the bone count (empty: every clip's own first frame).
    bool SetAdditive(bool additive, const std::vector<const CCurveGraphSlerp*>& reference_of_bone = {});
    bool IsAdditive() const { return additive; }
    // Attaches the position tracks of the channel's clips (those it holds and later ones) to the
    // mixers' position inputs (translation tracks in mixed playback). Once: the owner turns them
    // off for every channel at once (CBoneMixerSet::ClearPositions, then ForgetPositions).
    void AttachPositions();
    void ForgetPositions() { positions = false; }

    size_t GetEntryCount() const { return entries.size(); }
    // Where Update starts reading (the entries, which lead to the weights): for an owner that asks
    // for the memory of a frame ahead of it.
    const void* EntriesLine() const { return entries.data(); }
    // Weight of entry index (0 outside the list).
    float GetWeight(int index) const;
    int GetCurrent() const { return current; }
    int GetFadingIn() const { return fading_in; }
    int GetFadingOut() const { return fading_out; }

private:
    int IndexOf(const CControllerSkeletalAnimation* clip) const;
    // Sets the clip of entry index WAITING with weight 0.
    void Settle(int index);

    std::vector<std::pair<float*, CControllerSkeletalAnimation*>> entries; // weights owned, clips not
    CBoneMixerSet* mixers = nullptr;                                       // not owned
    int fading_in = -1;  // entry being faded in by a cross-fade
    int current = -1;    // entry at full weight, or being faded out by a cross-fade
    int fading_out = -1; // entry being faded out by Stop
    bool additive = false;
    bool positions = false;   // the clips' position tracks are attached to the mixers
    signed char priority = 0; // the clips' priority (the channel's index)
    // owned list of pointers (keys not owned): the reference clip's keys per bone; null while the
    // clips' own first frames are the reference
    std::unique_ptr<std::vector<const CCurveGraphSlerp*>> additive_reference;
    const std::vector<const CCurveGraphSlerp*>& AdditiveReference() const;
};
