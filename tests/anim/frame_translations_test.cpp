// The translations stage: each plain position track's value at its own clock's time whether its
// segment comes from the search or from a segment another track found, and the budget walk.
#include "anim/bone_mixer_set.h"
#include "anim/controller_graph.h"
#include "anim/curve_graph_linear.h"
#include "anim/skeleton.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace fixtures;

namespace
{
struct POSITION_TRACKS
{
    std::vector<std::unique_ptr<CControllerGraph<vec>>> tracks;

    // A track on bone b's position over keys at the given times, the values drawn from the times.
    CControllerGraph<vec>& Add(CSkeleton& skeleton, int b, const std::vector<float>& times)
    {
        auto* keys = new CCurveGraphLinear<vec>();
        std::vector<CCurveGraph<vec>::GRAPH_NODE> nodes;
        for (float t : times)
            nodes.push_back({t, vec(t * 3.0f + static_cast<float>(b), -t * t, 0.5f * static_cast<float>(b) - t)});
        keys->AddKeys(nodes);
        tracks.push_back(std::make_unique<CControllerGraph<vec>>(&skeleton.GetBone(b)->Position(), keys, "p"));
        return *tracks.back();
    }
};
} // namespace

// Tracks with the same key times share segments: the ones at the same time take the segment the
// first found; one at another time (another speed), one whose segment ends at the same key but
// starts at another, and one with keys of its own search for theirs. Each bone, at weight 1, is
// exactly its track's value at its time, frame after frame and across the loop back to the start.
TEST(FrameTranslations, SharedSegmentsGiveEachTrackItsOwnValue)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(6)));
    CBoneMixerSet set(&skeleton);
    POSITION_TRACKS made;
    float w = 1.0f;
    const std::vector<float> shared = {0.0f, 1.0f, 2.0f};
    const std::vector<std::vector<float>> timesOf = {shared, shared, shared, shared, {0.0f, 0.5f, 1.0f, 2.0f},
                                                     {0.0f, 0.3f, 1.7f, 2.0f}};
    for (int b = 0; b < 6; ++b)
    {
        CControllerGraph<vec>& track = made.Add(skeleton, b, timesOf[static_cast<size_t>(b)]);
        if (b == 3)
            track.SetSpeed(0.5f);
        set.RegisterPosition(&w, 0, &track, b);
    }
    for (int frame = 0; frame < 60; ++frame)
    {
        skeleton.ResetPose();
        set.Update(0.07f);
        for (int b = 0; b < 6; ++b)
        {
            const CControllerGraph<vec>& track = *made.tracks[static_cast<size_t>(b)];
            const vec want = track.GetGraph()->Evaluate(track.GetLocalTime());
            const vec& got = skeleton.GetBone(b)->Position();
            ASSERT_EQ(std::memcmp(&got, &want, sizeof(vec)), 0)
                << "frame " << frame << " bone " << b << " at " << track.GetLocalTime();
        }
    }
}

// Two tracks on one bone share its budget linearly; a weight of 0 leaves its track's clock alone;
// with no contribution the bone goes back to its bind translation.
TEST(FrameTranslations, TheBudgetSharesThePositionLinearly)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(2)));
    CBoneMixerSet set(&skeleton);
    POSITION_TRACKS made;
    float high = 0.25f, low = 1.0f;
    CControllerGraph<vec>& first = made.Add(skeleton, 1, {0.0f, 10.0f});
    CControllerGraph<vec>& second = made.Add(skeleton, 1, {0.0f, 20.0f});
    set.RegisterPosition(&low, 0, &second, 1);
    set.RegisterPosition(&high, 3, &first, 1); // the higher priority: first in the walk
    set.Update(1.0f);
    const vec a = first.GetGraph()->Evaluate(1.0f), b = second.GetGraph()->Evaluate(1.0f);
    const vec want = a * 0.25f + b * 0.75f;
    const vec& got = skeleton.GetBone(1)->Position();
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(vec)), 0) << got.x << " " << want.x;
    high = 0.0f;
    low = 0.0f;
    set.Update(1.0f);
    EXPECT_EQ(first.GetLocalTime(), 1.0f) << "a track at weight 0 is not stepped";
    EXPECT_EQ(skeleton.GetBone(1)->Position().x, 0.0f);
    EXPECT_EQ(skeleton.GetBone(1)->Position().y, 0.0f);
    set.ClearPositions();
    EXPECT_FALSE(set.HasPositions());
}

// Equal priorities share the budget in registration order, also after an input's weight turned
// additive and back while another input was registered: the first registered takes its weight
// whole, the next ones what is left.
TEST(FrameTranslations, EqualPrioritiesKeepRegistrationOrderAcrossAnAdditiveTurn)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(1)));
    CBoneMixerSet set(&skeleton);
    POSITION_TRACKS made;
    float wa = 0.7f, wb = 0.7f, wc = 0.7f;
    CControllerGraph<vec>& a = made.Add(skeleton, 0, {0.0f, 10.0f});
    CControllerGraph<vec>& b = made.Add(skeleton, 0, {0.0f, 20.0f});
    CControllerGraph<vec>& c = made.Add(skeleton, 0, {0.0f, 30.0f});
    set.RegisterPosition(&wa, 2, &a, 0);
    set.RegisterPosition(&wb, 2, &b, 0);
    ASSERT_TRUE(set.SetAdditive(&wa, true));
    set.RegisterPosition(&wc, 2, &c, 0);
    ASSERT_TRUE(set.SetAdditive(&wa, false)); // no additive weight is left
    set.Update(1.0f);
    const vec va = a.GetGraph()->Evaluate(1.0f), vb = b.GetGraph()->Evaluate(1.0f);
    const vec want = va * 0.7f + vb * 0.3f; // c comes last: no budget is left for it
    const vec& got = skeleton.GetBone(0)->Position();
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(vec)), 0) << got.x << " " << want.x;
    EXPECT_EQ(c.GetLocalTime(), 0.0f) << "the budget went below 0 before it: not stepped";
}
