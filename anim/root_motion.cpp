// Root motion: the moves and turns of the root's inputs since the last frame, blended by their
// budget shares, and the root's pose put in place.
#include "anim/root_motion.h"

#include "anim/controller_graph.h"
#include "anim/skeleton.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

float Wrapped(float angle) // into [-pi, pi]
{
    return angle - 2.0f * kPi * std::round(angle / (2.0f * kPi));
}

// An input's change of f (a value of its keys at a time) from time t0 to t1; a later time before an
// earlier one is a loop: the rest of the clip to its end, then the new cycle from its start.
template <typename T, typename F> auto Change(const CCurveGraph<T>& keys, float t0, float t1, F f)
{
    if (t1 >= t0)
        return f(keys.Evaluate(t1)) - f(keys.Evaluate(t0));
    const float start = keys.GetNodes().empty() ? 0.0f : keys.GetNodes().front().time;
    return (f(keys.Evaluate(keys.GetEndTime())) - f(keys.Evaluate(t0))) +
           (f(keys.Evaluate(t1)) - f(keys.Evaluate(start)));
}
} // namespace

CRootMotion::CRootMotion(uint32_t aRoot, const mat4& bind_local) : root(aRoot)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            bind[3 * i + j] = bind_local.m[4 * j + i];
}

void CRootMotion::Begin(const FRAME_SET& set)
{
    if (root >= set.bone_count)
        return;
    const FRAME_BONE& bone = set.bones[root];
    rotation_times.resize(bone.count);
    for (uint32_t n = 0; n < bone.count; ++n)
        rotation_times[n] = set.tracks[bone.first + n]->GetLocalTime();
    const uint32_t count = set.positions ? set.positions->count[root] : 0;
    position_times.resize(count);
    for (uint32_t n = 0; n < count; ++n)
        position_times[n] = set.positions->tracks[set.positions->first[root] + n]->GetLocalTime();
}

float CRootMotion::TurnOf(const vec4& q) const
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(d > 0.0f))
        return 0.0f;
    mat4 rotation;
    rotation.SetRotation(q * (1.0f / std::sqrt(d)));
    float r[9], relative[9]; // R(q) and bind * R(q) * bind^T, rows
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = rotation.m[4 * j + i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    sum += bind[3 * i + k] * r[3 * k + l] * bind[3 * j + l];
            relative[3 * i + j] = sum;
        }
    // The twist about +y of a rotation matrix: 2 atan2(y, w) of its quaternion, from the matrix.
    return std::atan2(relative[2] - relative[6], relative[0] + relative[8]);
}

void CRootMotion::TakeTranslation(const FRAME_SET& set)
{
    motion.translation = vec(0.0f, 0.0f, 0.0f);
    if (!set.positions || root >= set.bone_count)
        return;
    const FRAME_POSITIONS& p = *set.positions;
    // A local position's place over the ground in model space: bind * p with y = 0.
    const auto ground = [this](const vec& v)
    {
        return vec(bind[0] * v.x + bind[1] * v.y + bind[2] * v.z, 0.0f,
                   bind[6] * v.x + bind[7] * v.y + bind[8] * v.z);
    };
    vec move(0.0f, 0.0f, 0.0f);
    const uint32_t first = p.first[root];
    WalkBudget(
        set, first, p.count[root], root, [&](uint32_t k) { return p.weight_of[k]; },
        [&](uint32_t k, float e)
        {
            const CControllerGraph<vec>& track = *p.tracks[k];
            if (track.GetGraph() && k - first < position_times.size())
                move = move +
                       Change(*track.GetGraph(), position_times[k - first], track.GetLocalTime(), ground) * e;
        });
    // In the frame of the character as the last frame left it.
    const float c = std::cos(removed_turn), s = std::sin(removed_turn);
    motion.translation = vec(c * move.x - s * move.z, 0.0f, s * move.x + c * move.z);
    // The root's position over its bind place: its move over the ground taken back out.
    vec& position = set.bones[root].bone->Position();
    const vec g = ground(position);
    position = position - vec(bind[0] * g.x + bind[6] * g.z, bind[1] * g.x + bind[7] * g.z,
                              bind[2] * g.x + bind[8] * g.z);
}

vec4 CRootMotion::TakeTurn(const FRAME_SET& set, const vec4& pose_rotation)
{
    motion.yaw = 0.0f;
    if (root >= set.bone_count)
        return pose_rotation;
    const FRAME_BONE& bone = set.bones[root];
    const auto turn = [this](const vec4& q) { return TurnOf(q); };
    float yaw = 0.0f;
    WalkBudget(
        set, bone.first, bone.count, root, [&](uint32_t k) { return set.weight_of[k]; },
        [&](uint32_t k, float e)
        {
            const CControllerGraph<vec4>& track = *set.tracks[k];
            if (!track.GetGraph() || k - bone.first >= rotation_times.size())
                return;
            const CCurveGraph<vec4>& keys = *track.GetGraph();
            const float t0 = rotation_times[k - bone.first], t1 = track.GetLocalTime();
            // Each part of a change across a loop is a turn of its own, taken the short way.
            const float change =
                t1 >= t0 ? Wrapped(turn(keys.Evaluate(t1)) - turn(keys.Evaluate(t0)))
                         : Wrapped(turn(keys.Evaluate(keys.GetEndTime())) - turn(keys.Evaluate(t0))) +
                               Wrapped(turn(keys.Evaluate(t1)) - turn(keys.GetNodes().front().value));
            yaw += change * e;
        });
    motion.yaw = yaw;
    // The pose's own turn taken out: the rotation by -turn about +y, in the root's frame (bind^T y).
    removed_turn = TurnOf(pose_rotation);
    const float s = std::sin(-0.5f * removed_turn), c = std::cos(-0.5f * removed_turn);
    return QuatProduct(vec4(bind[3] * s, bind[4] * s, bind[5] * s, c), pose_rotation);
}
