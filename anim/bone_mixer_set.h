// CBoneMixerSet: one slerp priority mixer per bone of a skeleton, shared by all animation channels
// of a CAnimatedSkeleton, which owns it. The mixers are not registered with the controller manager.
// A mixer's state lies in the set's flat arrays (a record per bone, the inputs bone after bone), which
// the frame's stages read (anim/frame_buffers.h); a character holds no mixer objects of its own.
#pragma once

#include "anim/controller_graph.h"
#include "anim/frame_buffers.h"
#include "anim/priority_mixer.h"
#include "math/vec4.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CCurveGraphSlerp;
class CRootMotion;
class CSkeleton;
struct ROOT_MOTION;

using CBoneRotationMixer = CControllerPriorityMixerSlerp<CControllerGraph<vec4>>;

class CBoneMixerSet
{
public:
    // One mixer named "_AnimBoneMixer" per bone, in the skeleton's bone order.
    explicit CBoneMixerSet(const CSkeleton* skeleton);

    ~CBoneMixerSet();
    CBoneMixerSet(const CBoneMixerSet&) = delete; // the clips' tracks are registered with these mixers
    CBoneMixerSet& operator=(const CBoneMixerSet&) = delete;

    // Adds the track to the mixer of bone bone_index, after the inputs of the same or a higher
    // priority, and makes it passive; an index outside the set or a null track is ignored. A track
    // whose target differs from the target of the mixer's inputs is refused with an error line.
    void Register(float* weight, signed char priority, CControllerGraph<vec4>* controller, int bone_index);
    // A per-bone mask on every input with this weight (a channel's clip): in the budget walk input
    // k of bone i weighs *weight * mask[i] instead of *weight. mask holds one value per bone, each
    // in [0, 1] (values outside are clamped, one that is not a number is 0); an empty mask removes
    // the weight's mask. False, with an error line, for a weight no input has or a mask of another
    // length (nothing changes then). Not while a frame runs.
    bool SetMask(const float* weight, const std::vector<float>& mask);
    // The weight's mask (empty: none).
    const std::vector<float>& GetMask(const float* weight) const;
    // True when some input has this weight.
    bool HasWeight(const float* weight) const;
    // Makes the inputs with this weight (a channel's clip) additive, or plain again (additive
    // false). An additive input takes no part in the budget walk: after the blend of the bone's
    // other inputs (the unspent budget gone to the bind pose), its value's difference from its
    // reference, conj(reference) * value, blended from the identity by its weight (masked, AdditiveLayer), is
    // applied after the pose rotation; additive inputs of one bone in priority order. The reference
    // of bone b's input is the first key of reference_of_bone[b] where that is given (not null, with
    // keys), else the first key of the input's own track. An additive track that writes nothing
    // adds nothing. The bones' rotations (the mixers' results) stay the blend of the other inputs.
    // False, with an error line, for a weight no input has or a list of another length than the
    // bone count (empty: every input's own first key). Not while a frame runs.
    bool SetAdditive(const float* weight, bool additive,
                     const std::vector<const CCurveGraphSlerp*>& reference_of_bone = {});
    bool IsAdditive(const float* weight) const;

    // Translation tracks: adds the position track to bone bone_index's position inputs at this
    // weight (a channel's clip; masks and additive playback of the weight apply) and priority, and
    // makes it passive. From then on every frame blends the bone's position (TRANSLATIONS_JOB)
    // before its pose is built. An index outside the set or a null track is ignored.
    void RegisterPosition(float* weight, signed char priority, CControllerGraph<vec>* track, int bone_index);
    // Removes every position input and puts the bones that had one back at their bind translation.
    void ClearPositions();
    bool HasPositions() const { return Positions() != nullptr; }
    // Root motion (CRootMotion) of bone root_index, taken every frame from then on; an index
    // outside the set turns it off.
    void SetRootMotion(int root_index);
    // The last frame's root motion; null while root motion is off.
    const ROOT_MOTION* GetRootMotion() const;

    // Every mixer blends its inputs into its bone's rotation; every bone whose mixer has inputs gets
    // its pose rebuilt from its rotation and position. Once per frame, after the channels: the second
    // of the three described steps, each mixer walking its tracks one after the other.
    void Update(float dt);
    // True while the set's bones are exactly the skeleton's bone list (nothing removed or reloaded
    // since the set was made), so UpdateWithMatrices may stand in for the three-step frame.
    bool CoversSkeleton(const CSkeleton& skeleton) const;
    // The frame's pipeline, chunk of bones after chunk in bone order: clocks and weights, sampling,
    // blending, pose, world and skinning matrices. The same results as ResetPose, Update(dt) and
    // UpdateMatrices one after the other, bit for bit. Only when CoversSkeleton holds. Touches this
    // set, its skeleton's bones and the inputs' tracks (clocks, cursors); the keys are only read.
    // Allocates nothing.
    void UpdateWithMatrices(float dt);
    // Asks for the set's own arrays that a frame reads first (bone records, slot tables),
    // so that in a crowd that has outgrown the caches they come while the owner does other work
    // (the channels' fades). Reads nothing.
    void AskForFrame() const;

    size_t GetMixerCount() const { return bones.size(); }
    // Mixer index as it stands now (its inputs in order and its last result), null when index is
    // outside the set. The frame keeps each mixer's state in the set's flat arrays; the mixer object
    // is made on the first request and refreshed by every call (not at the same time as another
    // call on the set).
    const CBoneRotationMixer* GetMixer(int index) const;

private:
    FRAME_SET View();
    // What both frame paths do first: the weights as the frame starts, the root motion's start, the
    // translations stage and the root's move.
    FRAME_SET BeginFrame(float dt);
    void Plan();
    // Bone i's inputs in mixer order: the plain ones by descending priority, then the additive
    // ones by descending priority, equal priorities in registration order.
    void SortInputs(size_t i);
    // The additive inputs' references and slot tables (after PlanChunks).
    void PlanAdditive();
    // Bone i's position inputs in mixer order, and the positions' view for the stage.
    void SortPositions(size_t i);
    void PlanPositions();
    // The index of weight among weights, added when new; 0 when the table is full (an error line).
    size_t AddWeight(float* weight);
    bool IsAdditiveInput(size_t k) const { return Additive() && Additive()->of_weight[weight_of[k]]; }
    // The index of weight among weights, 0 (the weight that is always 0) when no input has it.
    size_t WeightIndex(const float* weight) const;

    std::vector<FRAME_BONE> bones; // bone i's mixer
    // not owned: every mixer's inputs in priority order, bone after bone; input k's track
    std::vector<CControllerGraph<vec4>*> tracks;
    std::vector<uint16_t> weight_of; // input k's weight is weights[weight_of[k]]
    // not owned: the distinct weights (the channels own them) from 1 on; 0 is the weight always 0
    std::vector<float*> weights;
    std::vector<float> weight_values; // their values as the frame started
    // results[i]: mixer i's blend of its last update that had a contributing input ((0, 0, 0, 0)
    // before)
    std::vector<vec4> results;
    // The chunks of bones in bone order and their slot tables (PlanChunks), rebuilt by Register
    // and SetMask.
    std::vector<FRAME_CHUNK_PLAN> plans;
    std::vector<uint16_t> lane_weights;
    std::vector<FRAME_INPUT> lane_inputs;
    // The per-bone masks, apart: a set without them holds one pointer (a frame reads no more of it).
    struct MASKS
    {
        std::vector<std::vector<float>> of_weight; // of_weight[w]: weight w's mask (empty: none)
        std::vector<float> lanes;                  // each slot's mask value, beside lane_weights
    };
    // The additive inputs, apart like the masks.
    struct ADDITIVE
    {
        std::vector<uint8_t> of_weight;                     // 1: weight w's inputs are additive
        std::vector<std::vector<vec4>> reference_of_weight; // weight w's references per bone, if given
        std::vector<std::vector<uint8_t>> given;            // which of them are given
        std::vector<vec4> references;                       // input k's reference
        std::vector<float> lanes;                           // 1 in each additive slot
        std::vector<float> lane_references;                 // the slots' references: x, y, z, w rows
        // Input k's place in the order of registration, which orders equal priorities when an
        // input moves between the plain and the additive ones (numbered from the order the inputs
        // had when the first weight turned additive: every input plain then).
        std::vector<uint32_t> sequence;
        uint32_t registered = 0; // the next input's place
    };
    // The position inputs, apart like the masks: bone b's at [first[b], first[b] + count[b]).
    struct POSITIONS
    {
        std::vector<uint32_t> first, count;         // per bone
        std::vector<CControllerGraph<vec>*> tracks; // not owned: input k's track
        std::vector<FRAME_POSITION_INPUT> linear;   // its clock and keys, for a plain track
        std::vector<uint16_t> weight_of;
        std::vector<vec> references; // input k's first key, while some weight is additive
        std::vector<signed char> priorities;
        // Input k's place in the order of registration while some weight is additive (as ADDITIVE's),
        // and the next input's place.
        std::vector<uint32_t> sequence;
        uint32_t registered = 0;
        std::vector<uint32_t> animated; // the bones with inputs, in bone order
        FRAME_POSITIONS view;
    };
    // Every option's state, behind one pointer: a set without options holds that pointer only (the
    // frame reads the set's own fields, which then stay on the cache lines they were on).
    struct OPTIONS
    {
        std::unique_ptr<MASKS> masks;             // null while no weight has a mask
        std::unique_ptr<ADDITIVE> additive;       // null while no weight is additive
        std::unique_ptr<POSITIONS> positions;     // null while no position input is registered
        std::unique_ptr<CRootMotion> root_motion; // null while root motion is off
    };
    std::unique_ptr<OPTIONS> options; // owned; null while every option is off
    OPTIONS& Options();               // made when first asked for
    void DropEmptyOptions();
    MASKS* Masks() const { return options ? options->masks.get() : nullptr; }
    ADDITIVE* Additive() const { return options ? options->additive.get() : nullptr; }
    POSITIONS* Positions() const { return options ? options->positions.get() : nullptr; }
    CRootMotion* RootMotion() const { return options ? options->root_motion.get() : nullptr; }
    const CSkeleton* skeleton = nullptr; // not owned
    unsigned skeleton_revision = 0;      // the skeleton's revision when the set was made
    int last_cpu = -1;                   // the processor the last UpdateWithMatrices ran on
    // The fields above are what a frame reads; the ones below serve registration and GetMixer.
    std::vector<signed char> priorities; // input k's priority
    // owned: GetMixer's mixer objects, one per bone, made on request (most sets never make one)
    mutable std::unique_ptr<std::unique_ptr<CBoneRotationMixer>[]> views;
};
