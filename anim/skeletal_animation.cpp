// Clip loading (tracks of their own over the clip cache's shared keys), stand-alone playback and the
// forwarding of speed, end mode and reset to the tracks.
#include "anim/skeletal_animation.h"

#include "anim/bone_mixer_set.h"
#include "anim/clip_cache.h"
#include "anim/skeleton.h"
#include "core/log.h"

#include <memory>
#include <new>
#include <utility>

namespace
{
// The clip name used in track names: the part of the path after its last backslash.
std::string ClipName(const std::string& path)
{
    // A path without a backslash is returned whole; "anim\walk.xqa" gives "walk.xqa".
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

// The room is fixed here and never grows: tracks keep the address of their clock and mixers keep
// the address of tracks, so neither may move. Load therefore counts first. Free runs no
// destructors, so old tracks must already be destroyed.
template <typename T> void CControllerSkeletalAnimation::TRACK_STORE<T>::Reserve(size_t n)
{
    Free();
    if (n > 0)
    {
        tracks = std::allocator<T>().allocate(n);
        clocks = std::make_unique<CController::CLOCK[]>(n);
    }
    capacity = n;
}

// Builds the next track in place and hands it the clock of the same slot as its last constructor
// argument. Returns null when the reserved room is used up.
template <typename T>
template <typename... ARGS>
T* CControllerSkeletalAnimation::TRACK_STORE<T>::Add(ARGS&&... args)
{
    if (count == capacity)
        return nullptr;
    T* track = new (tracks + count) T(std::forward<ARGS>(args)..., &clocks[count]);
    // Raised only after construction, so a constructor that throws leaves the slot uncounted.
    ++count;
    return track;
}

template <typename T> void CControllerSkeletalAnimation::TRACK_STORE<T>::Free()
{
    // The allocator needs the same element count that allocate was given, so capacity is cleared
    // only afterwards.
    if (tracks)
        std::allocator<T>().deallocate(tracks, capacity);
    tracks = nullptr;
    clocks.reset();
    capacity = count = 0;
}

CControllerSkeletalAnimation::CControllerSkeletalAnimation(const std::string& controller_name,
                                                           CSkeleton* skel)
    : CController(controller_name), skeleton(skel)
{
    CLog::Instance().Info("Creating Controller - %s (%s)", GetName().c_str(), GetTypeName());
}

CControllerSkeletalAnimation::~CControllerSkeletalAnimation()
{
    // The stores have no destructor of their own; without this call the tracks would never be
    // destroyed and their raw room would leak.
    ReleaseTracks();
    CLog::Instance().Info("Destroying Controller - %s (%s)", GetName().c_str(), GetTypeName());
}

// Finds tracks by counting flags, since no index is stored. With bones A (both tracks), B
// (rotation only) and C (both), C gets pos_tracks 1 and rot_tracks 2. This holds only while
// keyed_bones and the stores are filled in the same order.
template <typename Fn> void CControllerSkeletalAnimation::ForEachBone(Fn fn) const
{
    size_t p = 0, r = 0;
    for (const KEYED_BONE& keyed : keyed_bones)
        fn(*keyed.bone, keyed.position ? &pos_tracks.tracks[p++] : nullptr,
           keyed.rotation ? &rot_tracks.tracks[r++] : nullptr);
}

const std::vector<CControllerSkeletalAnimation::BONE_KEYFRAMED>&
CControllerSkeletalAnimation::GetBonesKeyframed() const
{
    // ReleaseTracks empties both lists, so after a Load the sizes differ again and the entries are
    // rebuilt. A clip without bones matches at 0 and returns the empty list.
    if (bones_keyframed.size() != keyed_bones.size())
    {
        bones_keyframed.clear();
        ForEachBone(
            [&](CBone& bone, CControllerGraph<vec>* pos, CControllerGraph<vec4>* rot)
            {
                BONE_KEYFRAMED entry;
                entry.bone = &bone;
                entry.pos_graph = pos ? pos->GetGraph() : nullptr;
                // a rotation track plays the CCurveGraphSlerp its block holds (Load)
                entry.rot_graph = rot ? static_cast<CCurveGraphSlerp*>(rot->GetGraph()) : nullptr;
                entry.pos_controller = pos;
                entry.rot_controller = rot;
                bones_keyframed.push_back(entry);
            });
    }
    return bones_keyframed;
}

void CControllerSkeletalAnimation::ReleaseTracks()
{
    // Must run before keyed_bones is cleared, because the walk finds the tracks through it. The
    // keys go last, since tracks point into them without owning them.
    ForEachBone(
        [](CBone&, CControllerGraph<vec>* pos, CControllerGraph<vec4>* rot)
        {
            if (pos)
                pos->~CControllerGraph();
            if (rot)
                rot->~CControllerGraph();
        });
    keyed_bones.clear();
    bones_keyframed.clear();
    pos_tracks.Free();
    rot_tracks.Free();
    keys.reset();
}

bool CControllerSkeletalAnimation::Load(const std::string& path)
{
    CLog& log = CLog::Instance();
    const std::string anim_name = ClipName(path);
    log.Info("Loading animation %s.", path.c_str());

    // Fetched before anything is released, so a failure leaves the clip as it was.
    std::shared_ptr<CClipData> data = CClipCache::Instance().Get(path, frames_per_second);
    if (!data)
    {
        log.Error("Animation file %s not found.", path.c_str());
        return false;
    }
    ReleaseTracks();
    keys = data;
    // The log has no warning kind: an error line, once per clip, before its tracks' lines.
    if (data->dropped_keys > 0)
        log.Error("Animation %s: %zu keys with a time that is not a finite number dropped.", path.c_str(),
                  data->dropped_keys);
    // Blocks skipped or never reached below only leave reserved room unused.
    size_t positions = 0, rotations = 0;
    for (const CClipData::BLOCK& block : data->blocks)
    {
        positions += block.positions ? 1 : 0;
        rotations += block.rotations ? 1 : 0;
    }
    keyed_bones.reserve(data->blocks.size());
    pos_tracks.Reserve(positions);
    rot_tracks.Reserve(rotations);

    for (CClipData::BLOCK& block : data->blocks)
    {
        // This check comes before any track of the block is made, so an early return leaves the
        // flags and stores in step. Without a skeleton, the first block fails here.
        CBone* bone = skeleton ? skeleton->GetBone(block.bone_id) : nullptr;
        if (!bone)
        {
            log.Error("Keyframed bone id %d not found in referenced skeleton.",
                      static_cast<int>(block.bone_id));
            return false;
        }
        // Skipping keeps the rule that each listed bone has at least one track.
        if (!block.positions && !block.rotations)
        {
            log.Error("Bone %s has no keys in animation %s; its block is skipped.", bone->Name().c_str(),
                      path.c_str());
            continue;
        }
        using SHARED_VEC = CControllerGraph<vec>::SHARED_GRAPH;
        using SHARED_VEC4 = CControllerGraph<vec4>::SHARED_GRAPH;
        KEYED_BONE keyed;
        keyed.bone = bone;
        if (block.positions)
            keyed.position =
                pos_tracks.Add(&bone->Position(), block.positions.get(),
                               anim_name + "_" + bone->Name() + "_PosCnt", SHARED_VEC{}) != nullptr;
        if (block.rotations)
            keyed.rotation =
                rot_tracks.Add(&bone->Rotation(), block.rotations, anim_name + "_" + bone->Name() + "_RotCnt",
                               SHARED_VEC4{}) != nullptr;
        // Added once per block, after its tracks, which gives ForEachBone its order.
        keyed_bones.push_back(keyed);
        log.Info("Added keyframe for bone %s.", bone->Name().c_str());
    }
    if (data->stopped)
    {
        // The bone named by the block where reading stopped is checked first. If that block names
        // bone 7, a skeleton of 5 bones gets the missing bone line, while one of 10 gets the
        // reader's own error.
        if (data->stop_has_bone_id && !(skeleton && skeleton->GetBone(data->stop_bone_id)))
            log.Error("Keyframed bone id %d not found in referenced skeleton.",
                      static_cast<int>(data->stop_bone_id));
        else
            log.Error("%s", data->error.c_str());
        return false;
    }
    return true;
}

// The weight is passed on as a pointer, so the channel can fade the clip later by changing the
// float. It must outlive the registration.
void CControllerSkeletalAnimation::AttachToMixers(CBoneMixerSet* mixers, float* weight, signed char priority)
{
    if (!mixers || !skeleton)
        return;
    ForEachBone(
        [&](CBone& bone, CControllerGraph<vec>*, CControllerGraph<vec4>* rot)
        {
            if (rot)
                mixers->Register(weight, priority, rot, skeleton->GetBoneIndex(&bone));
        });
}

void CControllerSkeletalAnimation::AttachPositionsToMixers(CBoneMixerSet* mixers, float* weight, signed char priority)
{
    // Without mixers or a skeleton nothing is registered and nothing is logged.
    if (!mixers || !skeleton)
        return;
    ForEachBone(
        [&](CBone& bone, CControllerGraph<vec>* pos, CControllerGraph<vec4>*)
        {
            if (pos)
                mixers->RegisterPosition(weight, priority, pos, skeleton->GetBoneIndex(&bone));
        });
}

void CControllerSkeletalAnimation::Update(float dt)
{
    // Poses are not rebuilt in these states, so after ResetPose the bones stay in the bind pose.
    if (clock->state == FINISHED || clock->state == WAITING)
        return;
    // Only the clip's own time moves while it sleeps; the tracks are not updated.
    if (clock->state == SLEEPING)
    {
        clock->local_time += dt;
        return;
    }
    // One unfinished track is enough to clear this. A clip without tracks keeps it true and
    // finishes on its first active Update.
    bool all_finished = true;
    ForEachBone(
        [&](CBone& bone, CControllerGraph<vec>* pos, CControllerGraph<vec4>* rot)
        {
            if (pos)
            {
                pos->Update(dt);
                if (pos->GetState() != FINISHED)
                    all_finished = false;
            }
            if (rot)
            {
                rot->Update(dt);
                if (rot->GetState() != FINISHED)
                    all_finished = false;
            }
            // Runs after both tracks because it combines the rotation and position they write into
            // the bone.
            bone.RebuildPose();
        });
    if (all_finished)
        clock->state = FINISHED;
}

// Both track types are passed as their common base, so one callback serves them.
template <typename Fn> void CControllerSkeletalAnimation::ForEachTrack(Fn fn)
{
    ForEachBone(
        [&](CBone&, CControllerGraph<vec>* pos, CControllerGraph<vec4>* rot)
        {
            if (pos)
                fn(static_cast<CController&>(*pos));
            if (rot)
                fn(static_cast<CController&>(*rot));
        });
}

void CControllerSkeletalAnimation::SetSpeed(float s)
{
    // The qualified call reaches the base version; an unqualified one would call this override
    // again without end. Load does not pass the speed to new tracks, so set it after loading.
    CController::SetSpeed(s);
    ForEachTrack([s](CController& track) { track.SetSpeed(s); });
}

void CControllerSkeletalAnimation::SetEndMode(int mode)
{
    // As with the speed, tracks made by a later Load do not receive this mode.
    CController::SetEndMode(mode);
    ForEachTrack([mode](CController& track) { track.SetEndMode(mode); });
}

void CControllerSkeletalAnimation::Reset(bool activate)
{
    // Update stops early on the clip's state but finishes the clip on the tracks' states, so both
    // sides are reset together.
    CController::Reset(activate);
    ForEachTrack([activate](CController& track) { track.Reset(activate); });
}
