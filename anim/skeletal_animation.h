// CControllerSkeletalAnimation: one clip read from an animation file, as a position track and a
// rotation track per animated bone writing into the bones of a CSkeleton. Owned by CAnimatedSkeleton;
// played stand-alone through Update or blended by the bone mixers (AttachToMixers).
#pragma once

#include "anim/controller.h"
#include "anim/controller_graph.h"
#include "anim/curve_graph_slerp.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <memory>
#include <string>
#include <vector>

class CBone;
class CBoneMixerSet;
struct CClipData;
class CSkeleton;

class CControllerSkeletalAnimation : public CController
{
public:
    // The tracks of one bone; at least one of the two exists.
    struct BONE_KEYFRAMED
    {
        CBone* bone = nullptr;                            // not owned
        CCurveGraphSlerp* rot_graph = nullptr;            // not owned: the shared clip data hold it
        CCurveGraph<vec>* pos_graph = nullptr;            // not owned: the shared clip data hold it
        CControllerGraph<vec>* pos_controller = nullptr;  // owned (in pos_tracks): bone's position, or null
        CControllerGraph<vec4>* rot_controller = nullptr; // owned (in rot_tracks): bone's rotation, or null
    };

    // Key times in the file are frames at this rate.
    static constexpr float kFramesPerSecond = 30.0f;

    // An empty clip on skeleton (not owned; it must outlive the clip). Logs its creation.
    CControllerSkeletalAnimation(const std::string& name, CSkeleton* skeleton);
    // Deletes the tracks, then logs the destruction.
    ~CControllerSkeletalAnimation() override;

    CControllerSkeletalAnimation(const CControllerSkeletalAnimation&) = delete; // owns its tracks
    CControllerSkeletalAnimation& operator=(const CControllerSkeletalAnimation&) = delete;

    // Reads the animation file into tracks, replacing the old ones once the file is open. False with
    // an error line when the file is missing (old tracks kept), names a bone the skeleton lacks, is
    // truncated, or holds more keys than its bytes can (the complete bone entries read so far stay).
    // Keys whose time is not a finite number are left out, with one error line naming their count;
    // a track left without keys is no track.
    // The keys come from the clip cache: a file is read once and its keys are shared by every clip
    // loaded from it; each clip has its own tracks (clocks, states) over them.
    // Must not be called once the clip is attached to mixers: they keep its rotation tracks.
    bool Load(const std::string& path);

    // Registers every rotation track with the mixer of its bone at this weight and priority.
    void AttachToMixers(CBoneMixerSet* mixers, float* weight, signed char priority);
    // Registers every position track with its bone's position inputs (translation tracks in mixed
    // playback) at this weight and priority.
    void AttachPositionsToMixers(CBoneMixerSet* mixers, float* weight, signed char priority);

    // Stand-alone playback: updates every track and rebuilds the animated bones' poses; the clip
    // FINISHES when every track has. Run the skeleton's ResetPose before and UpdateMatrices after.
    void Update(float dt) override;
    // Each stores the value in the clip and forwards it to every track, position then rotation.
    void SetSpeed(float s) override;
    void SetEndMode(int mode) override;
    void Reset(bool activate) override;
    const char* GetTypeName() const override { return "CControllerSkeletalAnimation"; }

    // One entry per animated bone, in file order. Made from the clip's tracks on the first call
    // after a Load (a clip keeps only its bones and tracks; most never make the entries); valid
    // until the next Load, not to be called at the same time as another call on the clip.
    const std::vector<BONE_KEYFRAMED>& GetBonesKeyframed() const;

private:
    void ReleaseTracks();
    // Calls fn(bone, position track or null, rotation track or null) for every animated bone in
    // file order.
    template <typename Fn> void ForEachBone(Fn fn) const;
    // Calls fn(CController&) on every track, per bone the position track, then the rotation track.
    template <typename Fn> void ForEachTrack(Fn fn);

    // Room for count tracks side by side, so a pass over the bones walks them in memory order, and
    // their clocks side by side in an array of their own, so a pass over the clocks walks only them.
    template <typename T> struct TRACK_STORE
    {
        T* tracks = nullptr; // owned: raw room; the tracks in it are constructed and destroyed by hand
        std::unique_ptr<CController::CLOCK[]> clocks; // owned: track k's clock at k
        size_t capacity = 0, count = 0;
        void Reserve(size_t n);
        template <typename... ARGS> T* Add(ARGS&&... args); // constructs T(args..., its clock)
        void Free(); // the room only: the tracks in it are destroyed by ReleaseTracks
    };
    // An animated bone: the bone and which tracks it has (they lie in the stores in file order).
    struct KEYED_BONE
    {
        CBone* bone = nullptr; // not owned
        bool position = false, rotation = false;
    };

    std::vector<KEYED_BONE> keyed_bones;                 // one per animated bone, in file order
    mutable std::vector<BONE_KEYFRAMED> bones_keyframed; // GetBonesKeyframed's entries, once made
    TRACK_STORE<CControllerGraph<vec>> pos_tracks;
    TRACK_STORE<CControllerGraph<vec4>> rot_tracks;
    std::shared_ptr<CClipData> keys; // shared with every clip of the same file
    CSkeleton* skeleton = nullptr;   // not owned
    float frames_per_second = kFramesPerSecond;
};
