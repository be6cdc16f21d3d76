// The buffers the animation frame's stages share: the flat per-skeleton view of a bone mixer set
// (its bones, its inputs in priority order, its chunk plans; built by CBoneMixerSet::Register) and
// the scratch of one chunk of bones (on the stack of the frame, written by one stage and read by the
// next). The stages, in order: clocks and weights (frame_weights.h), sampling (frame_sampling.h),
// blending (frame_blending.h), pose, world and skinning (frame_pose.h). None of them allocates.
#pragma once

#include "anim/controller.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

class CBone;
class CCurveGraphSlerp;
template <typename T> class CControllerGraph;
template <typename T> class CCurveGraphLinear;

// One mixer input as the stages read it, in the slot tables of the chunk plans (PlanChunks fills it
// from the track, which it outlives). Only inputs of bones not mixed alone have slots, and those
// are plain slerp tracks on their bone's rotation.
struct FRAME_INPUT
{
    CController::CLOCK* clock = nullptr;     // not owned: the track's clock; null in an empty slot
    const CCurveGraphSlerp* graph = nullptr; // not owned: the track's keys
};

// One bone of the set: its mixer's inputs lie at [first, first + count) of the input arrays.
struct FRAME_BONE
{
    CBone* bone = nullptr; // not owned
    uint32_t first = 0;
    uint16_t count = 0;
    // Some input is not a plain slerp track writing this bone's rotation, or the bone has more inputs
    // than a chunk holds: the bone is mixed by the mixer's own walk (MixAlone), the tracks updated
    // through their virtual Update.
    bool alone = false;
};

// A plain position track as the translations stage reads it (CBoneMixerSet fills it from the track,
// which it outlives).
struct FRAME_POSITION_INPUT
{
    CController::CLOCK* clock = nullptr;          // not owned
    const CCurveGraphLinear<vec>* keys = nullptr; // not owned
};

// The translation inputs (the clips' position tracks) of a set with translation tracks on, as the
// translations stage reads them: bone b's inputs in mixer order (the plain ones by descending
// priority, then the additive ones) at [first[b], first[b] + count[b]); the bones that have inputs
// in bone order. Pointers into CBoneMixerSet's arrays, none owned.
struct FRAME_POSITIONS
{
    const uint32_t* first = nullptr;
    const uint32_t* count = nullptr;
    CControllerGraph<vec>* const* tracks = nullptr; // input k's track, writing its bone's position
    // input k's clock and keys where its track is the plain kind over linear keys (the stage then
    // steps it itself, sharing segments between tracks with the same key times), else nulls: its
    // virtual Update
    const FRAME_POSITION_INPUT* linear = nullptr;
    const uint16_t* weight_of = nullptr; // input k's weight index (FRAME_SET::weights)
    // input k's first key (an additive input's reference); null while no weight is additive
    const vec* references = nullptr;
    const uint32_t* animated = nullptr; // the bones with inputs
    size_t animated_count = 0;
};

// The set as the stages see it (pointers into CBoneMixerSet's arrays; none owned).
struct FRAME_SET
{
    const FRAME_BONE* bones = nullptr;
    size_t bone_count = 0;
    CControllerGraph<vec4>* const* tracks = nullptr; // input k's track
    const uint16_t* weight_of = nullptr;             // input k's weight is *weights[weight_of[k]]
    // The distinct weights (owned by the channels) from 1 on; 0 names the weight that is always 0.
    float* const* weights = nullptr;
    const float* weight_values = nullptr;     // their values as the frame started, weight_values[0] = 0
    vec4* results = nullptr;                  // bone i's mixer result
    const uint16_t* lane_weights = nullptr;   // the chunk plans' tables (FRAME_CHUNK_PLAN)
    const FRAME_INPUT* lane_inputs = nullptr; // the same positions: each slot's input
    // Per-bone masks: weight w weighs *weights[w] * masks[w][i] on bone i where masks[w] is not
    // empty; lane_masks holds each slot's mask value at the same positions. Both null while no
    // weight has a mask.
    const float* lane_masks = nullptr;
    const std::vector<float>* masks = nullptr;
    // Additive layers: additive[w] is 1 where weight w's inputs are additive (they come after the
    // bone's other inputs), references[k] input k's reference rotation; lane_additive holds 1 in
    // each additive slot, lane_references the references of the slots in four rows (x, y, z, w) of
    // lane_count floats. All null while no weight is additive.
    const uint8_t* additive = nullptr;
    const vec4* references = nullptr;
    const float* lane_additive = nullptr;
    const float* lane_references = nullptr;
    size_t lane_count = 0;
    const FRAME_POSITIONS* positions = nullptr; // null while translation tracks are off
};

// A chunk of consecutive bones, [first_bone, end_bone), and its slot tables: input j of chunk bone
// b has weight index lane_weights[j * stride + b], which the walk reads in lanes of bones, and is
// lane_inputs[j * stride + b], which the clock steps read slot after slot (weight index 0, the
// weight that is always 0, and an empty input where the bone has no input j, is mixed alone, or
// lies past the chunk).
struct FRAME_CHUNK_PLAN
{
    uint32_t first_bone = 0, end_bone = 0;
    uint32_t lane_weights = 0; // where the tables start in FRAME_SET::lane_weights and lane_inputs
    uint16_t positions = 0;    // inputs of the chunk's bones at most (bones mixed alone not counted)
    uint16_t stride = 0;       // the bone count rounded up to FRAME_CHUNK::kPad
    bool has_alone = false;    // some bone of the chunk is mixed alone
};

// The segment the last track at an input position found, tried first by the next bones' tracks at
// that position: they mostly belong to the same clip, at the same time over keys at the same times.
struct SEGMENT_HINT
{
    float time = 0.0f, t0 = std::numeric_limits<float>::quiet_NaN(), t1 = 0.0f; // t0 < time <= t1
    float u = 0.0f;                                                             // (time - t0) / (t1 - t0)
    int p = 0; // the segment; t0 not a number: matches no keys
};

// Input positions with a hint of their own; later ones share the last.
constexpr size_t kHintRounds = 4;

// A contributing input whose track writes its value: sampling finds it at the clock's new time.
struct SAMPLE
{
    uint32_t slot; // the input's slot: where its value goes (its clock and keys in the slot table)
    uint32_t hint; // the hint of its input position
};

// The scratch of one chunk of consecutive bones, [first_bone, first_bone + bone_count). Input j of
// chunk bone b (its mixer's j-th input in priority order) has the slot j * stride + b in the
// per-input arrays: a layer of the blend is a row of them. Filled stage by stage; nothing is
// cleared between frames. Every array the stages read in lanes starts on a cache line and its rows
// are whole lines apart, so no load or store of the widest lanes splits a line.
struct alignas(64) FRAME_CHUNK
{
    static constexpr size_t kBones = 64;  // bones of a chunk at most
    static constexpr size_t kPad = 16;    // room after the per-bone arrays for the widest lanes
    static constexpr size_t kSlots = 512; // positions x stride of a chunk at most

    FRAME_CHUNK() {} // the arrays are written before they are read
    size_t first_bone = 0, bone_count = 0;
    size_t positions = 0, stride = 0;    // the chunk plan's
    const FRAME_INPUT* inputs = nullptr; // not owned: the chunk plan's slot table (FRAME_SET::lane_inputs)

    // clocks and weights: each input's share e of its bone's budget (meaningful where it
    // contributes), whether it contributes (bit b % 16 of word (j * stride + b) / 16), and per bone
    // how many contribute and the budget they left
    alignas(64) float weight[kSlots + kPad];
    uint16_t contributes[kSlots / 16];
    alignas(64) float contributions[kBones + kPad];
    alignas(64) float unspent[kBones + kPad];
    // Additive inputs: the contributing ones, bits as in contributes (those have no bit there: they
    // take no budget and no layer of the blend), the plan's slot flags and the rows of the slots'
    // references; additive null while the set has no additive input.
    uint16_t additive_contributes[kSlots / 16];
    const float* additive = nullptr;
    const float* references[4] = {};
    // The contributing inputs whose tracks write their value at the new time (sampling finds it);
    // the others write nothing and take the value written before them (the contributing input
    // before, or the bone's rotation as the last frame left it), bone after bone.
    SAMPLE samples[kSlots];
    uint32_t previous[kSlots];
    size_t sample_count = 0, previous_count = 0;

    // sampling: each contributing input's value, a row of x, y, z and w each (the blend reads a
    // layer's values as lanes); 0 in the slots of inputs that do not contribute
    alignas(64) float values[4][kSlots + kPad];
    vec4 Value(size_t slot) const
    {
        return vec4(values[0][slot], values[1][slot], values[2][slot], values[3][slot]);
    }
    void SetValue(size_t slot, const vec4& v)
    {
        values[0][slot] = v.x;
        values[1][slot] = v.y;
        values[2][slot] = v.z;
        values[3][slot] = v.w;
    }
    // The key slerps whose sines are taken together, request r at r of each array: its segment's
    // keys and constants (CCurveGraphSlerp::KeysOf), the fraction u, its input's slot, then
    // the sines' arguments and values, (1 - u)|omega| of every request, then u|omega|.
    alignas(64) const float* from[kSlots + kPad];
    alignas(64) const float* to[kSlots + kPad];
    alignas(64) uint32_t out[kSlots + kPad];
    alignas(64) float omega[kSlots + kPad], sin_omega[kSlots + kPad], u[kSlots + kPad];
    alignas(64) float sines[2 * (kSlots + kPad)];
    size_t request_count = 0;

    // blending: the blends in lanes (x, y, z, w of every bone, the layer's rotations on the
    // shorter arc, whether a bone has had a contribution), the sines' arguments and values, and
    // what each bone's pose is built from
    alignas(64) float blend[9 * (kBones + kPad)];
    alignas(64) float angles[5 * (kBones + kPad)];
    alignas(64) float pose_rotations[4][kBones + kPad]; // x, y, z and w rows: bone b's at b
    vec4 PoseRotation(size_t b) const
    {
        return vec4(pose_rotations[0][b], pose_rotations[1][b], pose_rotations[2][b], pose_rotations[3][b]);
    }
    void SetPoseRotation(size_t b, const vec4& q)
    {
        pose_rotations[0][b] = q.x;
        pose_rotations[1][b] = q.y;
        pose_rotations[2][b] = q.z;
        pose_rotations[3][b] = q.w;
    }

    // pose: bone b's rotation columns (m0j, m1j, m2j, 0) for j = 0, 1, 2, in floats 12b..12b+11
    alignas(64) float rotation_columns[12 * (kBones + kPad)];
};

// True when a and b hold the same bits (a time the stages compare with one they kept).
inline bool SameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

// Weight w's value on bone b as the frame started: the channel's weight, times the weight's mask on
// b where it has one.
inline float WeightOnBone(const FRAME_SET& set, uint16_t w, size_t b)
{
    const float value = set.weight_values[w];
    return set.masks && !set.masks[w].empty() ? value * set.masks[w][b] : value;
}

// The budget walk of the scalar stages over bone b's inputs [first, first + count) in mixer order,
// as the mixers walk theirs: while the budget left is not below 0, an input of weight w takes
// e = min(left, w) and leaves left - w; take(k, e) for each whose weight is above 0. Additive inputs
// (weight_of(k) additive) take no part. weight_of(k) gives input k's weight index.
template <typename WEIGHT_OF, typename TAKE>
inline void WalkBudget(const FRAME_SET& set, uint32_t first, uint32_t count, size_t b, WEIGHT_OF weight_of,
                       TAKE take)
{
    float remaining = 1.0f;
    for (uint32_t k = first; k < first + count && remaining >= 0.0f; ++k)
    {
        const uint16_t w = weight_of(k);
        if (set.additive && set.additive[w])
            continue;
        const float value = WeightOnBone(set, w, b);
        const float e = remaining - value >= 0.0f ? value : remaining;
        remaining -= value;
        if (value > 0.0f)
            take(k, e);
    }
}

// True when the chunk's bones lie in the set and its layers fit the chunk's arrays: what the stages
// after the first check before they run.
inline bool ChunkFits(const FRAME_SET* set, const FRAME_CHUNK* chunk)
{
    return set && chunk && chunk->bone_count > 0 && chunk->bone_count <= FRAME_CHUNK::kBones &&
           chunk->first_bone + chunk->bone_count <= set->bone_count && chunk->stride >= chunk->bone_count &&
           chunk->stride <= FRAME_CHUNK::kBones && chunk->stride % FRAME_CHUNK::kPad == 0 &&
           chunk->positions * chunk->stride <= FRAME_CHUNK::kSlots;
}

// Asks for the cache lines of bytes [first, first + size) ahead of their use; reads nothing. A
// character's arrays lie on the heap apart from each other: in a crowd that has outgrown the
// caches, each would otherwise be a wait of its own.
inline void AskForLines(const void* first, size_t size)
{
    const char* const bytes = static_cast<const char*>(first);
    for (size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(bytes + offset);
}
