// CControllerPriorityMixer and CControllerPriorityMixerSlerp: blend the rotation tracks of several
// clips acting on one bone by priority and weight; the mixers update their inputs themselves, so the
// inputs are passive. The budget walk (MixInputs) and the pose rotation of a blend
// (PoseRotationOfBlend) are stated here once: CBoneMixerSet's frame follows them, and its GetMixer
// shows a bone's state as one of these mixers.
#pragma once

#include "anim/controller.h"
#include "core/log.h"
#include "math/vec4.h"

#include <algorithm>
#include <string>
#include <vector>

// The budget walk of the mixers over inputs first..last in priority order. Each input has a
// `weight` (float*); advance(input) updates it and returns its value (null: no value). Inputs take
// e = min(remaining, w) out of a budget of 1 while the budget is not below 0; only inputs with a
// weight above 0 are advanced. The first contribution sets result = v * e, later ones go through
// blend(result, v, e). True when some input contributed (result then holds the blend).
// unspent: the budget the inputs left, remaining at the end of the walk, 0 once it ran below 0.
template <typename T, typename IT, typename ADVANCE, typename BLEND>
bool MixInputs(IT first, IT last, T& result, ADVANCE advance, BLEND blend, float& unspent)
{
    float remaining = 1.0f;
    bool mixed = false;
    for (IT it = first; it != last && remaining >= 0.0f; ++it)
    {
        const float w = *it->weight;
        const float e = remaining - w >= 0.0f ? w : remaining;
        remaining -= w;
        if (w > 0.0f)
        {
            const T* v = advance(*it);
            if (!v)
                continue;
            if (!mixed)
            {
                result = *v * e;
                mixed = true;
            }
            else
                blend(result, *v, e);
        }
    }
    unspent = remaining > 0.0f ? remaining : 0.0f;
    return mixed;
}

template <typename T, typename IT, typename ADVANCE, typename BLEND>
bool MixInputs(IT first, IT last, T& result, ADVANCE advance, BLEND blend)
{
    float unspent;
    return MixInputs(first, last, result, advance, blend, unspent);
}

// The rotation a bone's pose is built from, given its mixer's blend and the budget the inputs left
// unspent: that budget goes to the identity (the bind pose), on the blend's side of the arc. A lone
// input fading out thus takes the bone back to its bind pose, while inputs that spend the whole
// budget (a cross-fade) give their blend unchanged. mixed false (no input contributed): the bind
// pose itself. The pose takes the result at unit length.
inline vec4 PoseRotationOfBlend(const vec4& blend, float unspent, bool mixed)
{
    if (!mixed)
        return vec4(0.0f, 0.0f, 0.0f, 1.0f);
    vec4 q = blend;
    if (unspent > 0.0f)
        q.w += q.w < 0.0f ? -unspent : unspent;
    return q;
}

// An additive layer on a pose rotation: the value's difference from the reference,
// d = conj(reference) * value, taken on the identity's side of the arc (w >= 0), scaled by weight
// as the linear blend from the identity (1 - weight) * identity + weight * d, and applied after
// pose: pose * that. The pose takes the result at unit length, so the blend need not have it (its
// direction is the normalised blend's, which halves the angle exactly at weight 0.5). A value equal
// to its reference changes nothing; on the reference pose itself at weight 1 the layer gives its
// value.
inline vec4 AdditiveLayer(const vec4& pose, const vec4& reference, const vec4& value, float weight)
{
    vec4 d = QuatProduct(QuatConjugate(reference), value);
    if (d.w < 0.0f)
        d = d * -1.0f;
    return QuatProduct(pose, vec4(d.x * weight, d.y * weight, d.z * weight, (1.0f - weight) + d.w * weight));
}

// CTRL is the input controller type (a graph controller with GetTarget and Update), T its value.
template <typename CTRL, typename T> class CControllerPriorityMixer : public CController
{
public:
    // One input: its controller, its blend weight and its priority.
    struct MIX_NODE
    {
        CTRL* controller = nullptr; // not owned: a rotation track of a clip
        float* weight = nullptr;    // not owned: the clip's weight, owned by its channel; 0 to 1
        signed char priority = 0;   // larger values are applied first
    };

    explicit CControllerPriorityMixer(const std::string& name) : CController(name) {}

    // Adds an input, keeping the nodes ordered by descending priority (equal priorities in
    // registration order), and makes it passive: from now on this mixer updates it. An input whose
    // target differs from the first input's is refused with an error line.
    void RegisterController(CTRL* controller, float* weight, signed char priority)
    {
        if (!nodes.empty() && controller->GetTarget() != nodes.front().controller->GetTarget())
        {
            CLog::Instance().Error("CControllerPriorityMixer::RegisterController - parameters don't match");
            return;
        }
        controller->SetPassive(true);
        nodes.push_back(MIX_NODE{controller, weight, priority});
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const MIX_NODE& a, const MIX_NODE& b) { return a.priority > b.priority; });
    }

    // Updates the contributing inputs in priority order out of a weight budget of 1 and writes the
    // sum of their values, each scaled by its share, into the shared target. Nothing is written when
    // no input has a weight above 0.
    void Update(float dt) override
    {
        Mix(dt, [](T& result, const T& v, float e) { result += v * e; });
    }

    const char* GetTypeName() const override { return "CControllerMixer"; }

    const std::vector<MIX_NODE>& GetNodes() const { return nodes; }
    bool HasNodes() const { return !nodes.empty(); }
    const T& GetResult() const { return result; }

protected:
    friend class CBoneMixerSet; // GetMixer fills a mixer with a bone's inputs and result

    // The budget walk shared by both mixers; blend(result, v, e) folds a later input into result.
    template <typename BLEND> void Mix(float dt, BLEND blend)
    {
        const auto advance = [dt](const MIX_NODE& node)
        {
            node.controller->Update(dt);
            return static_cast<const T*>(node.controller->GetTarget());
        };
        if (MixInputs(nodes.begin(), nodes.end(), result, advance, blend))
            if (T* out = nodes.front().controller->GetTarget())
                *out = result;
    }

    std::vector<MIX_NODE> nodes; // sorted by descending priority, stable
    T result{};                  // the blend of the last update that had a contributing input
};

// The mixer the system uses: later inputs are blended in by spherical interpolation.
template <typename CTRL> class CControllerPriorityMixerSlerp : public CControllerPriorityMixer<CTRL, vec4>
{
public:
    explicit CControllerPriorityMixerSlerp(const std::string& name)
        : CControllerPriorityMixer<CTRL, vec4>(name)
    {
    }

    // As the base update, but result := Slerp(result, v, e) for every input after the first.
    void Update(float dt) override { this->Mix(dt, Blend); }

private:
    static void Blend(vec4& result, const vec4& v, float e) { result.Slerp(result, v, e); }
};
