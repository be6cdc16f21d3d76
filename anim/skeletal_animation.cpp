// The animation file reader (checked against the bytes it holds), stand-alone playback and the
// forwarding of speed, end mode and reset to the tracks.
#include "anim/skeletal_animation.h"

#include "anim/bone_mixer_set.h"
#include "anim/curve_graph_linear.h"
#include "core/log.h"
#include "core/mem_file.h"
#include "anim/skeleton.h"

#include <cstdint>

namespace
{
// Bytes per key in the file: the time and three floats.
constexpr size_t kKeySize = 16;

// The clip name used in track names: the part of the path after its last backslash.
std::string ClipName(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a key count and checks that the keys fit in what is left of the file. Writes an error line
// and returns false when the count is cut off or too large; a count of 0 or less means no track.
bool ReadKeyCount(CMemFile& f, const std::string& path, const char* kind, int block, int32_t& count)
{
    if (f.Read(&count, 1) != 1)
    {
        CLog::Instance().Error("Animation file %s ends inside the %s key count of bone block %d.",
                               path.c_str(), kind, block);
        return false;
    }
    if (count > 0 && static_cast<uint64_t>(count) * kKeySize > f.Remaining())
    {
        CLog::Instance().Error(
            "Animation file %s: bone block %d announces %d %s keys, more than its remaining "
            "%zu bytes hold.",
            path.c_str(), block, static_cast<int>(count), kind, f.Remaining());
        return false;
    }
    return true;
}
} // namespace

CControllerSkeletalAnimation::CControllerSkeletalAnimation(const std::string& controller_name,
                                                           CSkeleton* skel)
    : CController(controller_name), skeleton(skel)
{
    CLog::Instance().Info("Creating Controller - %s (%s)", GetName().c_str(), GetTypeName());
}

CControllerSkeletalAnimation::~CControllerSkeletalAnimation()
{
    ReleaseTracks();
    CLog::Instance().Info("Destroying Controller - %s (%s)", GetName().c_str(), GetTypeName());
}

void CControllerSkeletalAnimation::ReleaseTracks()
{
    for (BONE_KEYFRAMED& entry : bones_keyframed)
    {
        delete entry.pos_controller;
        delete entry.rot_controller;
    }
    bones_keyframed.clear();
}

bool CControllerSkeletalAnimation::Load(const std::string& path)
{
    CLog& log = CLog::Instance();
    const std::string anim_name = ClipName(path);
    log.Info("Loading animation %s.", path.c_str());

    CMemFile f(path.c_str());
    if (f.IsError())
    {
        log.Error("Animation file %s not found.", path.c_str());
        return false;
    }
    ReleaseTracks();

    int32_t total_time = 0;
    uint16_t bonecount = 0;
    if (f.Read(&total_time, 1) != 1 || f.Read(&bonecount, 1) != 1)
    {
        log.Error("Animation file %s ends inside its header.", path.c_str());
        return false;
    }

    for (int block = 0; block < bonecount; ++block)
    {
        int32_t boneid = 0;
        if (f.Read(&boneid, 1) != 1)
        {
            log.Error("Animation file %s ends inside the bone id of bone block %d.", path.c_str(), block);
            return false;
        }
        CBone* bone = skeleton ? skeleton->GetBone(boneid) : nullptr;
        if (!bone)
        {
            log.Error("Keyframed bone id %d not found in referenced skeleton.", static_cast<int>(boneid));
            return false;
        }

        int32_t count = 0;
        if (!ReadKeyCount(f, path, "position", block, count))
            return false;
        CCurveGraph<vec>* pos_graph = nullptr;
        if (count > 0)
        {
            pos_graph = new CCurveGraphLinear<vec>;
            for (int32_t k = 0; k < count; ++k)
            {
                float key[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                f.Read(key, 4); // the count check above guarantees the bytes
                pos_graph->AddKey(key[0] / frames_per_second, vec(key[1], key[2], key[3]));
            }
        }

        if (!ReadKeyCount(f, path, "rotation", block, count))
        {
            delete pos_graph;
            return false;
        }
        CCurveGraphSlerp* rot_graph = nullptr;
        if (count > 0)
        {
            rot_graph = new CCurveGraphSlerp;
            for (int32_t k = 0; k < count; ++k)
            {
                float key[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                f.Read(key, 4);
                rot_graph->AddKey(key[0] / frames_per_second, QuatFromXYZ(key[1], key[2], key[3]));
            }
        }

        if (!pos_graph && !rot_graph)
        {
            log.Error("Bone %s has no keys in animation %s; its block is skipped.", bone->Name().c_str(),
                      path.c_str());
            continue;
        }
        BONE_KEYFRAMED entry;
        entry.bone = bone;
        entry.pos_graph = pos_graph;
        entry.rot_graph = rot_graph;
        if (pos_graph)
            entry.pos_controller = new CControllerGraph<vec>(&bone->Position(), pos_graph,
                                                             anim_name + "_" + bone->Name() + "_PosCnt");
        if (rot_graph)
            entry.rot_controller = new CControllerGraph<vec4>(&bone->Rotation(), rot_graph,
                                                              anim_name + "_" + bone->Name() + "_RotCnt");
        bones_keyframed.push_back(entry);
        log.Info("Added keyframe for bone %s.", bone->Name().c_str());
    }
    return true;
}

void CControllerSkeletalAnimation::AttachToMixers(CBoneMixerSet* mixers, float* weight, signed char priority)
{
    if (!mixers || !skeleton)
        return;
    for (BONE_KEYFRAMED& entry : bones_keyframed)
    {
        const int i = skeleton->GetBoneIndex(entry.bone);
        if (entry.rot_controller)
            mixers->Register(weight, priority, entry.rot_controller, i);
    }
}

void CControllerSkeletalAnimation::Update(float dt)
{
    if (state == FINISHED || state == WAITING)
        return;
    if (state == SLEEPING)
    {
        local_time += dt;
        return;
    }
    bool all_finished = true;
    for (BONE_KEYFRAMED& entry : bones_keyframed)
    {
        if (entry.pos_controller)
        {
            entry.pos_controller->Update(dt);
            if (entry.pos_controller->GetState() != FINISHED)
                all_finished = false;
        }
        if (entry.rot_controller)
        {
            entry.rot_controller->Update(dt);
            if (entry.rot_controller->GetState() != FINISHED)
                all_finished = false;
        }
        entry.bone->RebuildPose();
    }
    if (all_finished)
        state = FINISHED;
}

template <typename Fn> void CControllerSkeletalAnimation::ForEachTrack(Fn fn)
{
    for (BONE_KEYFRAMED& entry : bones_keyframed)
    {
        if (entry.pos_controller)
            fn(static_cast<CController&>(*entry.pos_controller));
        if (entry.rot_controller)
            fn(static_cast<CController&>(*entry.rot_controller));
    }
}

void CControllerSkeletalAnimation::SetSpeed(float s)
{
    CController::SetSpeed(s);
    ForEachTrack([s](CController& track) { track.SetSpeed(s); });
}

void CControllerSkeletalAnimation::SetEndMode(int mode)
{
    CController::SetEndMode(mode);
    ForEachTrack([mode](CController& track) { track.SetEndMode(mode); });
}

void CControllerSkeletalAnimation::Reset(bool activate)
{
    CController::Reset(activate);
    ForEachTrack([activate](CController& track) { track.Reset(activate); });
}
