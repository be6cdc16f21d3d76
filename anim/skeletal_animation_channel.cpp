// Channel fades: weights move by the frame time, clips are marked ACTIVE or WAITING.
#include "anim/skeletal_animation_channel.h"

#include "anim/bone_mixer_set.h"
#include "anim/skeletal_animation.h"
#include "core/log.h"

CSkeletalAnimationChannel::~CSkeletalAnimationChannel()
{
    for (auto& entry : entries)
        delete entry.first;
}

void CSkeletalAnimationChannel::AddAnimation(CControllerSkeletalAnimation* clip, signed char priority)
{
    if (!mixers)
    {
        CLog::Instance().Info("CSkeletalAnimationChannel::AddAnimation - no mixer selected");
        return;
    }
    clip->SetState(CController::WAITING);
    float* weight = new float(0.0f);
    // A masked channel's mask lies with its first clip's weight; the new clip takes it too.
    const std::vector<float> mask = entries.empty() ? std::vector<float>() : GetBoneMask();
    entries.emplace_back(weight, clip);
    this->priority = priority;
    clip->AttachToMixers(mixers, weight, priority);
    if (positions)
        clip->AttachPositionsToMixers(mixers, weight, priority);
    if (!mask.empty())
        mixers->SetMask(weight, mask);
    if (additive && mixers->HasWeight(weight))
        mixers->SetAdditive(weight, true, AdditiveReference());
}

const std::vector<const CCurveGraphSlerp*>& CSkeletalAnimationChannel::AdditiveReference() const
{
    static const std::vector<const CCurveGraphSlerp*> none;
    return additive_reference ? *additive_reference : none;
}

void CSkeletalAnimationChannel::AttachPositions()
{
    if (!mixers || positions)
        return;
    positions = true;
    for (const auto& entry : entries)
        entry.second->AttachPositionsToMixers(mixers, entry.first, priority);
}

bool CSkeletalAnimationChannel::SetAdditive(bool on,
                                            const std::vector<const CCurveGraphSlerp*>& reference_of_bone)
{
    if (!mixers || (!reference_of_bone.empty() && reference_of_bone.size() != mixers->GetMixerCount()))
        return false;
    additive = on;
    additive_reference.reset();
    if (on && !reference_of_bone.empty())
        additive_reference = std::make_unique<std::vector<const CCurveGraphSlerp*>>(reference_of_bone);
    // A clip without rotation tracks (a file that failed) has no inputs to change.
    for (const auto& entry : entries)
        if (mixers->HasWeight(entry.first))
            mixers->SetAdditive(entry.first, on, AdditiveReference());
    return true;
}

bool CSkeletalAnimationChannel::SetBoneMask(const std::vector<float>& mask)
{
    if (!mixers || entries.empty() || (!mask.empty() && mask.size() != mixers->GetMixerCount()))
        return false;
    // A clip without rotation tracks (a file that failed) has no inputs to mask.
    for (const auto& entry : entries)
        if (mixers->HasWeight(entry.first))
            mixers->SetMask(entry.first, mask);
    return true;
}

const std::vector<float>& CSkeletalAnimationChannel::GetBoneMask() const
{
    static const std::vector<float> kNone;
    if (mixers)
        for (const auto& entry : entries)
            if (mixers->HasWeight(entry.first))
                return mixers->GetMask(entry.first);
    return kNone;
}

int CSkeletalAnimationChannel::IndexOf(const CControllerSkeletalAnimation* clip) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second == clip)
            return static_cast<int>(i);
    return -1;
}

float CSkeletalAnimationChannel::GetWeight(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return 0.0f;
    return *entries[static_cast<size_t>(index)].first;
}

void CSkeletalAnimationChannel::Settle(int index)
{
    auto& entry = entries[static_cast<size_t>(index)];
    entry.second->SetState(CController::WAITING);
    *entry.first = 0.0f;
}

bool CSkeletalAnimationChannel::Play(CControllerSkeletalAnimation* clip)
{
    const int k = IndexOf(clip);
    if (k < 0)
        return false;
    // A clip being faded out by Stop is taken over by this Play; left marked, its fade-out would
    // keep pulling its weight down while it plays (or while it fades in, for ever).
    if (k == fading_out)
        fading_out = -1;
    auto& entry = entries[static_cast<size_t>(k)];
    if (entries.size() == 1 || current == -1)
    {
        current = k;
        *entry.first = 1.0f;
        clip->SetState(CController::ACTIVE);
        return true;
    }
    // Asking for the clip that plays cancels a cross-fade towards another one: the other clip fades
    // back out and the current one back up (Update), so the two weights keep summing to 1.
    if (k == current)
    {
        fading_in = -1;
        return true;
    }
    // The clip already fades in: restarting its fade would break the weight sum.
    if (k == fading_in)
        return true;
    fading_in = k;
    *entry.first = 0.0f;
    clip->SetState(CController::ACTIVE);
    return true;
}

void CSkeletalAnimationChannel::Stop()
{
    if (current != -1)
    {
        fading_out = current;
        current = -1;
    }
    if (fading_in != -1)
    {
        fading_out = fading_in;
        fading_in = -1;
    }
}

void CSkeletalAnimationChannel::Update(float dt)
{
    // Weights move by the share of a fade that dt is (dt itself for the 1 s fade).
    const float step = dt / kFadeTime;
    if (fading_in != -1)
    {
        float& in = *entries[static_cast<size_t>(fading_in)].first;
        float& out = *entries[static_cast<size_t>(current)].first;
        in += step;
        out -= step;
        if (in >= 1.0f)
        {
            Settle(current);
            in = 1.0f;
            current = fading_in;
            fading_in = -1;
        }
    }
    else if (current != -1)
    {
        // Back to full weight after a cancelled cross-fade; a settled clip is already at 1.
        float& w = *entries[static_cast<size_t>(current)].first;
        if (w < 1.0f)
            w = w + step < 1.0f ? w + step : 1.0f;
    }
    if (fading_out != -1)
    {
        float& out = *entries[static_cast<size_t>(fading_out)].first;
        out -= step;
        if (out <= 0.0f)
        {
            Settle(fading_out);
            fading_out = -1;
        }
    }
    // A clip left with weight by a replaced cross-fade or by Stop during a cross-fade holds no role
    // any more; it fades out at the same rate instead of blending in for ever.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int index = static_cast<int>(i);
        float& w = *entries[i].first;
        if (w > 0.0f && index != current && index != fading_in && index != fading_out)
        {
            w -= step;
            if (w <= 0.0f)
                Settle(index);
        }
    }
}
