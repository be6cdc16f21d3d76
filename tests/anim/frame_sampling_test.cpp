// The sampling stage: every sampled input's value equals its track's own evaluation bit for bit, the hint
// of a round taken only where it is the segment the search would find (other key times, other
// clips), cursors left as the search leaves them; inputs whose tracks write nothing take the value
// written before them.
#include "anim/frame_sampling.h"
#include "anim/frame_weights.h"
#include "anim/frame_fixtures.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fixtures;

TEST(SamplingJob, ValuesEqualTheTracksOwnEvaluationBitForBit)
{
    std::mt19937 rng(11u);
    constexpr size_t kBones = 23;
    FrameFixture f(kBones);
    // Round 0: one clip over every bone, its keys at the same times except every fifth bone's; round
    // 1: a second clip at other times on some bones; a few bones with a third input.
    const float steps[] = {1.0f, 0.75f, 1.3f};
    std::vector<std::vector<float>> twin_times; // per input: the times it is evaluated at
    for (size_t b = 0; b < kBones; ++b)
    {
        f.AddTrack(b, 1, RandomKeys(rng, b % 5 == 4 ? 7 : 9, b % 5 == 4 ? steps[1] : steps[0]));
        if (b % 3 != 1)
            f.AddTrack(b, 2, RandomKeys(rng, 6, steps[2]));
        if (b % 7 == 2)
            f.AddTrack(b, 3, RandomKeys(rng, 4, steps[1]));
    }
    f.Weight(1) = 0.5f;
    f.Weight(2) = 0.3f;
    f.Weight(3) = 0.4f;
    const FRAME_SET set = f.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    SEGMENT_HINT hints[kHintRounds];
    std::uniform_real_distribution<float> dt(0.0f, 0.4f);
    for (int frame = 0; frame < 200; ++frame)
    {
        const float step = frame % 50 == 0 ? 2.0f : dt(rng); // now and then a jump of segments
        WEIGHTS_JOB{&set, chunk.get(), &f.Plan(0), step}.Run();
        // What each track's own evaluation gives from the cursor it had before sampling.
        std::vector<int> cursors;
        for (size_t k = 0; k < f.View().bones[kBones - 1].first + f.View().bones[kBones - 1].count; ++k)
            cursors.push_back(f.Input(k).clock->cursor);
        SAMPLING_JOB{&set, chunk.get(), hints}.Run();
        const FRAME_CHUNK& c = *chunk;
        size_t checked = 0;
        for (size_t k = 0; k < cursors.size(); ++k)
            for (size_t j = 0; j < c.sample_count; ++j)
                if (c.inputs[c.samples[j].slot].clock == f.Input(k).clock)
                {
                    int cursor = cursors[k];
                    const vec4 want = f.Input(k).graph->EvaluateFrom(f.Input(k).clock->local_time, cursor);
                    ASSERT_TRUE(SameBits(c.Value(c.samples[j].slot), want)) << "frame " << frame << " input " << k;
                    ASSERT_EQ(f.Input(k).clock->cursor, cursor) << "frame " << frame << " input " << k;
                    ++checked;
                }
        ASSERT_EQ(checked, cursors.size()) << "every input contributes (weights 0.5, 0.3, 0.4 leave budget)";
    }
}

// Tracks that write nothing (waiting, or stopped at their end) take the value written before them
// in their bone's walk: the contributing input before, or the bone's rotation for the first.
TEST(SamplingJob, TracksThatWriteNothingTakeTheValueBeforeThem)
{
    std::mt19937 rng(12u);
    FrameFixture f(2);
    const vec4 last_frame = RandomRotation(rng);
    f.Bone(0).Rotation() = last_frame;
    CControllerGraph<vec4>& first = f.AddTrack(0, 1, RandomKeys(rng, 4));
    f.AddTrack(0, 2, RandomKeys(rng, 4));
    CControllerGraph<vec4>& third = f.AddTrack(0, 3, RandomKeys(rng, 4));
    f.AddTrack(1, 1, RandomKeys(rng, 4));
    f.Weight(1) = f.Weight(2) = f.Weight(3) = 0.2f;
    first.SetState(CController::WAITING);
    third.SetEndMode(CController::STOP);
    third.Clock().local_time = 2.95f; // past its end after the step: FINISHED, writes nothing
    const FRAME_SET set = f.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    SEGMENT_HINT hints[kHintRounds];
    WEIGHTS_JOB{&set, chunk.get(), &f.Plan(0), 0.1f}.Run();
    SAMPLING_JOB{&set, chunk.get(), hints}.Run();
    const FRAME_CHUNK& c = *chunk;
    ASSERT_EQ(c.contributions[0], 3.0f);
    EXPECT_EQ(third.GetState(), CController::FINISHED);
    EXPECT_TRUE(SameBits(c.Value(0), last_frame)) << "the first input: the bone's rotation";
    int cursor = -1;
    const vec4 second = f.Input(1).graph->EvaluateFrom(0.1f, cursor);
    EXPECT_TRUE(SameBits(c.Value(c.stride), second));
    EXPECT_TRUE(SameBits(c.Value(2 * c.stride), second)) << "the third input: the second's value";
}
