// CBoneMixerSet: one slerp priority mixer per bone of a skeleton, shared by all animation channels
// of a CAnimatedSkeleton, which owns it. The mixers are not registered with the controller manager.
// A mixer's state lies in the set's flat arrays (one slot per bone, the inputs bone after bone), so
// the per-frame pass walks contiguous memory and a character holds no mixer objects of its own.
#pragma once

#include "anim/controller_graph.h"
#include "anim/curve_graph_slerp.h"
#include "anim/priority_mixer.h"
#include "math/vec4.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <limits>
#include <memory>
#include <vector>

class CBone;
class CSkeleton;

using CBoneRotationMixer = CControllerPriorityMixerSlerp<CControllerGraph<vec4>>;

class CBoneMixerSet
{
public:
    // One mixer named "_AnimBoneMixer" per bone, in the skeleton's bone order.
    explicit CBoneMixerSet(const CSkeleton* skeleton);

    CBoneMixerSet(const CBoneMixerSet&) = delete; // the clips' tracks are registered with these mixers
    CBoneMixerSet& operator=(const CBoneMixerSet&) = delete;

    // Adds the track to the mixer of bone bone_index, after the inputs of the same or a higher
    // priority, and makes it passive; an index outside the set or a null track is ignored. A track
    // whose target differs from the target of the mixer's inputs is refused with an error line.
    void Register(float* weight, signed char priority, CControllerGraph<vec4>* controller, int bone_index);

    // Every mixer blends its inputs into its bone's rotation; every bone whose mixer has inputs gets
    // its pose rebuilt from its rotation and position. Once per frame, after the channels.
    void Update(float dt);
    // True while the set's bones are exactly the skeleton's bone list (nothing removed or reloaded
    // since the set was made), so UpdateWithMatrices may stand in for the three-step frame.
    bool CoversSkeleton(const CSkeleton& skeleton) const;
    // One pass in bone order (parents first) with the same results as ResetPose, Update(dt) and
    // UpdateMatrices one after the other: per bone, the mixer blends, the pose is rebuilt (or reset
    // to bind_local when the mixer has no inputs), then world and skinning matrices follow.
    // Only when CoversSkeleton holds. Touches this set, its skeleton's bones and the inputs' tracks
    // (clocks, cursors); the keys are only read.
    void UpdateWithMatrices(float dt);
    // The memory the start of a pass reads first (this set, its plan and the first bone's weights),
    // up to n addresses into lines; returns how many. An owner keeps them and asks for them all at
    // once before a frame, instead of finding them one after the other. Valid until the next
    // Register.
    size_t FirstLines(const void* lines[], size_t n) const;
    // Plans the lines of the character's own memory a pass touches (its tracks' clocks, the
    // mixers' results, its bones; at most kFrameLines of them). Register drops the plan (the pass
    // then asks for its memory a few bones ahead itself), so an owner plans once after its
    // registrations.
    void PlanFrameLines();
    // Asks for the planned clocks' lines, before the pass; the pass asks for the others as it goes.
    // In a crowd that has outgrown the caches it would otherwise find them a few at a time.
    void PrefetchFrame() const;

    size_t GetMixerCount() const { return slots.size(); }
    // Mixer index as it stands now (its inputs in order and its last result), null when index is
    // outside the set. The per-frame passes keep each mixer's state in the set's flat arrays; the
    // mixer object is made on the first request and refreshed by every call (not at the same time
    // as another call on the set).
    const CBoneRotationMixer* GetMixer(int index) const;

private:
    // One mixer input as the pass needs it.
    struct MIX_INPUT
    {
        CControllerGraph<vec4>* track = nullptr; // not owned: a clip's rotation track
        float* weight = nullptr;                 // not owned: the clip's weight, owned by its channel

        // While the set is batched every track is a plain CControllerGraph<vec4> over a
        // CCurveGraphSlerp (a track's graph is fixed at its construction), so Slerp() may stand for
        // its graph.
        const CCurveGraphSlerp& Slerp() const
        {
            return *static_cast<const CCurveGraphSlerp*>(track->GetGraph());
        }
    };
    // What a mixer holds besides its inputs and its result: its bone and where its inputs lie in
    // `inputs`. Read-only while frames run; the results, written every frame, lie apart.
    struct BONE_SLOT
    {
        CBone* bone = nullptr; // not owned
        uint32_t first = 0, count = 0;
    };

    // The batched pass works on runs of bones with at most kBatch inputs and kBatch bones, its
    // scratch on the stack (nothing per character, nothing allocated per frame).
    static constexpr size_t kBatch = 64;
    // The batch's records are written before they are read; they are left uninitialised (the
    // value in a union), so a frame does not spend its time clearing kilobytes of stack.
    // A rotation-track evaluation whose sines are taken with the others of the run.
    struct SHARE;
    struct KEY_REQUEST
    {
        KEY_REQUEST() {}
        const CCurveGraphSlerp* graph; // not owned
        vec4* value;                   // where the value is awaited
        int p;                         // segment
        float u;                       // fraction of the segment
    };
    // One input's share in its bone's blend: its value (filled in with the sines where a request
    // made it) and e.
    struct SHARE
    {
        SHARE() {}
        union
        {
            vec4 value;
        };
        float e;
    };
    // A value written before it is read, left uninitialised (a frame does not clear the batch).
    struct RAW_VALUE
    {
        RAW_VALUE() {}
        union
        {
            vec4 v;
        };
    };
    // A share of an input that wrote nothing after one whose value was still to come.
    struct SHARE_COPY
    {
        vec4* to;
        const vec4* from;
    };
    // A segment found at a time by the input at one position in its bone's list: the inputs at the
    // same position in the next bones are mostly tracks of the same clip, at the same time over keys
    // at the same times, and try it before their own search (reused only where their keys bound it).
    struct SEGMENT_HINT
    {
        float time, t0, t1; // t0 < time <= t1, the segment's key times
        float u;            // (time - t0) / (t1 - t0)
        int p;
    };
    static constexpr SEGMENT_HINT kNoHint{0.0f, std::numeric_limits<float>::quiet_NaN(),
                                          std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                          0}; // matches no keys
    enum : uint8_t
    {
        kRequested,
        kValued,
        kDeferred
    };
    static constexpr size_t kHints = 4; // positions with a hint of their own; later ones share the last
    // Address ranges of the frame's lines, each group of them (clocks, results, bones) merged by
    // address.
    struct LINE_RANGE
    {
        uintptr_t first; // the range's first line (an integer: it may start before the object it holds)
        uint32_t lines;
    };
    // The planned lines after the clocks, in plan order, asked for a few at a time by the pass.
    struct LINE_CURSOR
    {
        const LINE_RANGE* range = nullptr;
        const LINE_RANGE* end = nullptr;
        uintptr_t line = 0, range_end = 0; // equal once every line has been asked for

        // The lines of the ranges [first, end).
        static LINE_CURSOR Over(const LINE_RANGE* first, const LINE_RANGE* end)
        {
            LINE_CURSOR c;
            c.range = first;
            c.end = end;
            if (first != end)
            {
                c.line = first->first;
                c.range_end = c.line + 64 * uintptr_t{first->lines};
            }
            return c;
        }
        bool Done() const { return line == range_end; }
        // Asks for the next n lines (fewer at the end). A loop may keep a copy in a local, so that
        // it stays in registers there.
        template <unsigned n> [[gnu::always_inline]] void Ask()
        {
            if (range_end - line >= 64 * n)
            {
                for (unsigned k = 0; k < n; ++k)
                    __builtin_prefetch(reinterpret_cast<const void*>(line + 64 * k));
                line += 64 * n;
                if (line == range_end)
                    NextRange();
                return;
            }
            for (unsigned k = 0; k < n && line != range_end; ++k)
            {
                __builtin_prefetch(reinterpret_cast<const void*>(line));
                line += 64;
                if (line == range_end)
                    NextRange();
            }
        }
        void NextRange()
        {
            if (++range == end)
                return; // line == range_end from now on
            line = range->first;
            range_end = line + 64 * uintptr_t{range->lines};
        }
    };
    struct BATCH
    {
        size_t first_bone = 0, end_bone = 0;
        // The lines of the frame still to ask for. Mutable: the pose pass reads a batch that is
        // otherwise done and asks for lines as it goes.
        mutable LINE_CURSOR lines_ahead;
        SEGMENT_HINT hints[kHints];
        SHARE shares[kBatch];         // bone i's at slots[i].first - slots[first_bone].first, ...
        uint32_t share_count[kBatch]; // ... share_count[i - first_bone] of them
        float unspent[kBatch];        // the budget bone i's inputs left, at i - first_bone
        RAW_VALUE pose_rotations[kBatch]; // what bone i's pose is built from, at i - first_bone
        KEY_REQUEST requests[kBatch];
        size_t request_count = 0;
        SHARE_COPY copies[kBatch]; // done in order once the requests are evaluated
        size_t copy_count = 0;
        __m128 rotation[kBatch][3]; // bone i's pose rotation columns at i - first_bone, once blended
        // Sine and arc cosine arguments, then their values: the requests' pairs while they are
        // collected, the blend's rounds afterwards.
        float angles[6 * kBatch];
        uint32_t blending[kBatch]; // bones with a slerp in the current round

        // A run of bones whose inputs have the same weights one for one takes the same budget walk:
        // round j blends input round_input[j] of every bone at e = round_weight[j]. Bone b's value
        // in round j lies at values[j * bones + b]; the blends of four bones are kept a lane each.
        size_t rounds = 0;
        float uniform_unspent = 0.0f;     // the budget the run's inputs left
        CBone* bones = nullptr;           // the batch's bones side by side, or null: the slots name them
        SEGMENT_HINT round_hints[kBatch]; // the hint of each round
        uint32_t round_input[kBatch];
        float round_weight[kBatch];
        RAW_VALUE values[kBatch];
        // How bone b's value of round j came, at j * bones + b: a request, the key itself, or left
        // to the bone-by-bone pass.
        uint8_t share_kinds[kBatch];
        __m128 result_lanes[kBatch / 4][4]; // x, y, z, w of four bones' blends
        __m128 other_lanes[kBatch / 4][4];  // the round's values on the shorter arc
    };

    void PrefetchTracks(size_t i) const;
    static void PrefetchBone(const CBone& bone);
    // Blends mixer i's inputs into its target (Update of that mixer); returns the rotation its bone's
    // pose is built from (PoseRotationOfBlend).
    vec4 Mix(size_t i, float dt);
    // Advances bone i's contributing inputs as Mix does and records their shares; the slerps of
    // their keys are left as requests.
    [[gnu::always_inline]] void CollectShares(BATCH& b, size_t i, float dt);
    // The value of a track with this clock at its time (over its graph g) in value, or a request
    // for it (true); hint is the segment hint of the input's position.
    [[gnu::always_inline]] static bool Evaluate(CController::CLOCK& clock, const CCurveGraphSlerp& g,
                                                BATCH& b, SEGMENT_HINT& hint, vec4& value);
    struct RUN;
    // Bones [first, end), a run whose inputs have the same weights: the budget walk once, then
    // batches of as many bones as the batch holds values for.
    void MixUniformRun(BATCH& b, size_t first, size_t end, const RUN& run, float dt);
    // One such batch: clocks and values bone after bone, key sines, blend, matrices.
    void MixUniformBatch(BATCH& b, size_t first, size_t end, const RUN& run, float dt);
    // Round j of a uniform batch: the tracks whose clocks take their usual step advance, with their
    // values or requests; the others are marked kDeferred (how many, the answer). step(b) runs
    // before bone b's track.
    struct ROUND_SIDE_BY_SIDE;
    struct ROUND_OF_INPUTS;
    template <typename ROUND, typename STEP>
    size_t StepRound(BATCH& b, const ROUND& round, size_t bones, size_t j, float dt, STEP step);
    static bool SearchAndEvaluate(CController::CLOCK& clock, const CCurveGraphSlerp& g, BATCH& b,
                                  SEGMENT_HINT& hint, vec4& value);
    // The blend rounds of a uniform batch, four bones a lane, and its bones' rotations and columns.
    void BlendUniform(BATCH& b);
    // Bones [first, end) of a run of any other bones.
    void MixRun(BATCH& b, size_t first, size_t end, float dt);
    // Records a request for segment p at fraction u of g, its value awaited in value.
    [[gnu::always_inline]] static void AddRequest(BATCH& b, const CCurveGraphSlerp& g, int p, float u,
                                                  vec4& value);
    // Takes the sines of all requests at once (their arguments stored with them), fills in their
    // shares' values, then the copies.
    static void EvaluateRequests(BATCH& b);
    // Folds every bone's shares into its mixer's result and target, the slerps of all bones of one
    // round taken together.
    void BlendShares(BATCH& b);
    // The rotation columns of every bone of the batch from the rotation its pose is built from
    // (pose_rotations).
    void RotationColumns(BATCH& b) const;
    // Pose, world and skinning matrices of bones [first, end); mixes each first unless mixed (the
    // batch that mixed them, with their rotation columns).
    void PoseAndMatrices(size_t first, size_t end, const BATCH* mixed, float dt);
    void PoseAndMatricesWide(size_t first, size_t end, const BATCH* mixed, float dt); // the AVX2 products
    void PoseAndMatrices512(size_t first, size_t end, const BATCH* mixed, float dt);  // AVX-512F
    template <typename Products>
    void PoseAndMatricesWith(size_t first, size_t end, const BATCH* mixed, float dt);

    // The batched pass's runs of bones, in bone order: runs of bones whose inputs have the same
    // weights one for one (uniform), and runs of other bones whose inputs fit one batch (a bone
    // with more inputs than that is a run of its own, mixed alone). Rebuilt by Register.
    struct RUN
    {
        uint32_t end;
        bool uniform;
        // Uniform runs only: input k of each next bone is the track right after input k of the bone
        // before, its clock and its graph right after that track's (a clip's tracks, clocks and
        // graphs lie side by side in bone order), so the pass finds them without reading the inputs
        // and, in the clock's usual case, without reading the track.
        bool side_by_side;
        // Uniform runs only: the run's bones lie side by side (one skeleton's bone array), so the
        // pass finds them from the first without reading the slots.
        bool bones_side_by_side;
    };
    void PlanRuns();
    static constexpr size_t kFrameLines = 256; // 16 KB: well inside any first-level data cache
    // The plan of the frame's lines: the clocks' ranges first (PrefetchFrame asks for them before
    // the pass), then the results' and the bones' (the pass asks for them a few lines at a time as
    // it goes: asked for all at once they queue behind each other and hold the pass up until the
    // last has come; spread over the rounds and the blend they come while it computes).
    std::vector<LINE_RANGE> frame_lines;
    uint32_t clock_ranges = 0;   // frame_lines[0, clock_ranges) hold the clocks
    bool clocks_planned = false; // the plan holds every clock: the rounds ask for none themselves
    bool bones_planned = false;  // and every result and bone: uniform batches ask for none themselves
    bool TracksSideBySide(size_t first, size_t end) const;
    bool SameWeights(size_t a, size_t b) const;
    std::vector<RUN> runs;

    std::vector<BONE_SLOT> slots; // slot i is bone i's mixer
    // results[i]: mixer i's blend of its last update that had a contributing input ((0, 0, 0, 0)
    // before)
    std::vector<vec4> results;
    std::vector<MIX_INPUT> inputs;       // every mixer's inputs in node order, bone after bone
    const CSkeleton* skeleton = nullptr; // not owned
    unsigned skeleton_revision = 0;      // the skeleton's revision when the set was made
    // The batched pass holds when every input is a plain track over a CCurveGraphSlerp writing its
    // own bone's rotation; otherwise UpdateWithMatrices runs the mixers one after the other.
    bool batched = true;
    // The fields above are what a frame reads; the ones below serve registration and GetMixer.
    std::vector<signed char> priorities; // input k's priority
    // owned: GetMixer's mixer objects, made on request (most sets never make one)
    mutable std::vector<std::unique_ptr<CBoneRotationMixer>> views;
};
