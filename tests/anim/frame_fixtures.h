// A bone mixer set's flat view (anim/frame_buffers.h) built by hand for the frame's stage tests:
// bones in one array, rotation tracks over slerp graphs registered bone after bone, weights.
#pragma once

#include "anim/controller_graph.h"
#include "anim/curve_graph_slerp.h"
#include "anim/frame_buffers.h"
#include "anim/frame_weights.h"
#include "anim/skeleton.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace fixtures
{
class FrameFixture
{
public:
    static constexpr size_t kWeights = 8;

    // count bones, bone i's parent parents[i] (-1 or missing: a root).
    explicit FrameFixture(size_t count, const std::vector<int>& parents = {})
        : bones(new CBone[count]), results(count), frame_bones(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            frame_bones[i].bone = &bones[i];
            bones[i].Rotation() = vec4(0, 0, 0, 1);
            if (i < parents.size() && parents[i] >= 0)
                bones[i].SetParent(&bones[parents[i]]);
        }
        for (size_t w = 0; w < kWeights; ++w)
            weight_values[w] = 0.0f;
        weights.push_back(nullptr); // weight 0: always 0
        for (size_t w = 1; w < kWeights; ++w)
            weights.push_back(&weight_values[w]);
    }

    CBone& Bone(size_t i) { return bones[i]; }
    // Weight w (1 to kWeights - 1; 0 is the weight that is always 0).
    float& Weight(size_t w) { return weight_values[w]; }
    FRAME_BONE& Entry(size_t i) { return frame_bones[i]; }

    // A track on bone b's rotation over the keys (two or more: the graph keeps its segment
    // constants), at weight w; tracks are added bone after bone, each bone's in priority order.
    CControllerGraph<vec4>& AddTrack(size_t b, size_t w, const std::vector<CCurveGraphSlerp::GRAPH_NODE>& keys)
    {
        auto* graph = new CCurveGraphSlerp();
        graph->AddKeys(keys);
        owned.push_back(std::make_unique<CControllerGraph<vec4>>(&bones[b].Rotation(), graph, "track"));
        CControllerGraph<vec4>& track = *owned.back();
        track.SetPassive(true);
        FRAME_BONE& bone = frame_bones[b];
        if (bone.count == 0)
            bone.first = static_cast<uint32_t>(inputs.size());
        ++bone.count;
        inputs.push_back(FRAME_INPUT{&track.Clock(), graph});
        tracks.push_back(&track);
        weight_of.push_back(static_cast<uint16_t>(w));
        return track;
    }

    // The view, its chunk plans made anew (after the inputs and alone marks changed).
    FRAME_SET View()
    {
        PlanChunks(frame_bones, weight_of.data(), tracks.data(), plans, lane_weights, lane_inputs);
        FRAME_SET set;
        set.bones = frame_bones.data();
        set.bone_count = frame_bones.size();
        set.tracks = tracks.data();
        set.weight_of = weight_of.data();
        set.weights = weights.data();
        set.weight_values = weight_values;
        set.results = results.data();
        set.lane_weights = lane_weights.data();
        set.lane_inputs = lane_inputs.data();
        return set;
    }

    // Input k (bone after bone, as added): its clock and keys.
    const FRAME_INPUT& Input(size_t k) const { return inputs[k]; }
    const FRAME_CHUNK_PLAN& Plan(size_t i) const { return plans[i]; }
    size_t PlanCount() const { return plans.size(); }

    std::vector<vec4>& Results() { return results; }

private:
    std::unique_ptr<CBone[]> bones; // owned
    std::vector<vec4> results;
    std::vector<FRAME_BONE> frame_bones;
    std::vector<FRAME_INPUT> inputs;
    std::vector<CControllerGraph<vec4>*> tracks; // not owned: in owned
    std::vector<uint16_t> weight_of;
    std::vector<float*> weights;
    float weight_values[kWeights];
    std::vector<FRAME_CHUNK_PLAN> plans;
    std::vector<uint16_t> lane_weights;
    std::vector<FRAME_INPUT> lane_inputs;
    std::vector<std::unique_ptr<CControllerGraph<vec4>>> owned;
};

// A unit quaternion drawn uniformly from the sphere.
inline vec4 RandomRotation(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    vec4 q(n(rng), n(rng), n(rng), n(rng));
    return q * (1.0f / std::sqrt(Dot4(q, q)));
}

// count keys one second apart, random rotations.
inline std::vector<CCurveGraphSlerp::GRAPH_NODE> RandomKeys(std::mt19937& rng, int count, float step = 1.0f)
{
    std::vector<CCurveGraphSlerp::GRAPH_NODE> keys;
    for (int k = 0; k < count; ++k)
        keys.push_back({step * static_cast<float>(k), RandomRotation(rng)});
    return keys;
}
} // namespace fixtures
