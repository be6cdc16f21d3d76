// CSkeletalAnimationChannel: play, cross-fade, stop, the marks on the clips, and the fade cases
// that used to leave a clip stuck at a partial weight.
#include "anim/bone_mixer_set.h"
#include "anim/skeletal_animation.h"
#include "anim/skeletal_animation_channel.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace
{
// A channel with clips A, B and C (no tracks: the weights and marks are what is tested).
class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSkeleton(skeleton, Chain(2)));
        mixers = std::make_unique<CBoneMixerSet>(&skeleton);
        channel.SetMixers(mixers.get());
    }
    void Add(CControllerSkeletalAnimation& clip) { channel.AddAnimation(&clip, 0); }
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            channel.Update(dt);
    }

    TempDir dir;
    CSkeleton skeleton;
    std::unique_ptr<CBoneMixerSet> mixers;
    CSkeletalAnimationChannel channel;
    CControllerSkeletalAnimation a{"A", &skeleton}, b{"B", &skeleton}, c{"C", &skeleton};
};
} // namespace

TEST_F(ChannelTest, NewChannelAndAddAnimation)
{
    CSkeletalAnimationChannel fresh;
    EXPECT_EQ(fresh.GetEntryCount(), 0u);
    EXPECT_EQ(fresh.GetCurrent(), -1);
    EXPECT_EQ(fresh.GetFadingIn(), -1);
    EXPECT_EQ(fresh.GetFadingOut(), -1);
    fresh.AddAnimation(&a, 0); // no mixers: refused
    EXPECT_EQ(fresh.GetEntryCount(), 0u);
    EXPECT_EQ(a.GetState(), CController::ACTIVE);
    EXPECT_NE(ReadLog(dir).find("<#> CSkeletalAnimationChannel::AddAnimation - no mixer selected <>"),
              std::string::npos);
    EXPECT_FALSE(fresh.Play(&a));

    Add(a);
    EXPECT_EQ(channel.GetEntryCount(), 1u);
    EXPECT_EQ(a.GetState(), CController::WAITING);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
    EXPECT_EQ(channel.GetWeight(5), 0.0f);
}

TEST_F(ChannelTest, SingleClipPlaysAtFullWeightAtOnce)
{
    Add(a);
    EXPECT_TRUE(channel.Play(&a));
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    EXPECT_EQ(channel.GetCurrent(), 0);
    EXPECT_EQ(a.GetState(), CController::ACTIVE);
    EXPECT_FALSE(channel.Play(&b)); // not in this channel
    EXPECT_EQ(channel.GetCurrent(), 0);
}

TEST_F(ChannelTest, CrossFadeTakesOneSecond)
{
    Add(a);
    Add(b);
    ASSERT_TRUE(channel.Play(&a));
    ASSERT_TRUE(channel.Play(&b));
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    EXPECT_EQ(channel.GetWeight(1), 0.0f);
    EXPECT_EQ(b.GetState(), CController::ACTIVE);
    Run(0.4f);
    EXPECT_NEAR(channel.GetWeight(0), 0.6f, kFloatTolerance);
    EXPECT_NEAR(channel.GetWeight(1), 0.4f, kFloatTolerance);
    EXPECT_EQ(channel.GetFadingIn(), 1);
    Run(0.7f);
    EXPECT_EQ(channel.GetCurrent(), 1);
    EXPECT_EQ(channel.GetFadingIn(), -1);
    EXPECT_EQ(channel.GetWeight(1), 1.0f);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
    EXPECT_EQ(a.GetState(), CController::WAITING);
    EXPECT_EQ(b.GetState(), CController::ACTIVE);
}

TEST_F(ChannelTest, PlayingTheCurrentClipChangesNothing)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    EXPECT_TRUE(channel.Play(&a));
    EXPECT_EQ(channel.GetFadingIn(), -1);
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    Run(1.0f);
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
}

TEST_F(ChannelTest, StopFadesOutTheCurrentClip)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Stop();
    EXPECT_EQ(channel.GetCurrent(), -1);
    EXPECT_EQ(channel.GetFadingOut(), 0);
    Run(0.5f);
    EXPECT_NEAR(channel.GetWeight(0), 0.5f, kFloatTolerance);
    EXPECT_EQ(a.GetState(), CController::ACTIVE);
    Run(0.6f);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
    EXPECT_EQ(channel.GetFadingOut(), -1);
    EXPECT_EQ(a.GetState(), CController::WAITING);
    channel.Stop(); // nothing plays: nothing happens
    EXPECT_EQ(channel.GetFadingOut(), -1);
}

TEST_F(ChannelTest, PlayAfterStopStartsAtFullWeightWhileTheOldClipFadesOut)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Stop();
    Run(0.3f);
    channel.Play(&b);
    EXPECT_EQ(channel.GetCurrent(), 1);
    EXPECT_EQ(channel.GetWeight(1), 1.0f);
    EXPECT_EQ(channel.GetFadingOut(), 0);
    Run(0.8f);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
    EXPECT_EQ(a.GetState(), CController::WAITING);
    EXPECT_EQ(channel.GetWeight(1), 1.0f);
}

// Regression: playing the clip that Stop is fading out used to leave its fade-out running, so the
// clip reached weight 0 while current (alone) or never finished fading in (beside another clip).
TEST_F(ChannelTest, PlayingTheClipBeingFadedOutCancelsTheFadeOut)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Stop();
    Run(0.3f);
    ASSERT_TRUE(channel.Play(&a));
    EXPECT_EQ(channel.GetFadingOut(), -1);
    Run(2.0f);
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    EXPECT_EQ(a.GetState(), CController::ACTIVE);

    // Beside a current clip: a cross-fade back to the clip being faded out.
    channel.Stop();
    Run(0.3f);
    channel.Play(&b);
    ASSERT_TRUE(channel.Play(&a));
    EXPECT_EQ(channel.GetFadingIn(), 0);
    EXPECT_EQ(channel.GetFadingOut(), -1);
    Run(1.05f);
    EXPECT_EQ(channel.GetCurrent(), 0);
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    EXPECT_EQ(channel.GetWeight(1), 0.0f);
}

// Regression: playing the clip already fading in restarted its fade from 0 while the outgoing clip
// kept losing weight, driving it below 0.
TEST_F(ChannelTest, PlayingTheClipFadingInChangesNothing)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Play(&b);
    Run(0.5f);
    EXPECT_TRUE(channel.Play(&b));
    EXPECT_NEAR(channel.GetWeight(1), 0.5f, kFloatTolerance);
    Run(0.3f);
    EXPECT_NEAR(channel.GetWeight(0) + channel.GetWeight(1), 1.0f, kFloatTolerance);
    EXPECT_GE(channel.GetWeight(0), 0.0f);
}

// Regression: Stop during a cross-fade moved only the incoming clip to the fade-out and left the
// outgoing one blending in at its partial weight for ever.
TEST_F(ChannelTest, StopDuringCrossFadeFadesOutBothClips)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Play(&b);
    Run(0.4f);
    channel.Stop();
    EXPECT_EQ(channel.GetCurrent(), -1);
    EXPECT_EQ(channel.GetFadingIn(), -1);
    EXPECT_EQ(channel.GetFadingOut(), 1);
    Run(0.3f);
    EXPECT_NEAR(channel.GetWeight(0), 0.3f, kFloatTolerance);
    EXPECT_NEAR(channel.GetWeight(1), 0.1f, kFloatTolerance);
    Run(0.5f);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
    EXPECT_EQ(channel.GetWeight(1), 0.0f);
    EXPECT_EQ(a.GetState(), CController::WAITING);
    EXPECT_EQ(b.GetState(), CController::WAITING);
}

// Regression: a cross-fade replaced by another left the clip that was fading in at its weight.
TEST_F(ChannelTest, ReplacedFadeInFadesOut)
{
    Add(a);
    Add(b);
    Add(c);
    channel.Play(&a);
    channel.Play(&b);
    Run(0.3f);
    channel.Play(&c);
    EXPECT_EQ(channel.GetFadingIn(), 2);
    EXPECT_NEAR(channel.GetWeight(1), 0.3f, kFloatTolerance); // keeps its weight for now
    Run(0.5f);
    EXPECT_EQ(channel.GetWeight(1), 0.0f);
    EXPECT_EQ(b.GetState(), CController::WAITING);
    Run(0.6f);
    EXPECT_EQ(channel.GetCurrent(), 2);
    EXPECT_EQ(channel.GetWeight(2), 1.0f);
    EXPECT_EQ(channel.GetWeight(0), 0.0f);
}

// Regression: playing the current clip during a cross-fade cancelled the fade-in and left both
// clips at partial weights for ever (or, in an earlier mend, let the other clip take over).
TEST_F(ChannelTest, PlayingTheCurrentClipDuringACrossFadeBringsItBack)
{
    Add(a);
    Add(b);
    channel.Play(&a);
    channel.Play(&b);
    Run(0.4f);
    ASSERT_TRUE(channel.Play(&a));
    EXPECT_EQ(channel.GetCurrent(), 0);
    EXPECT_EQ(channel.GetFadingIn(), -1);
    Run(0.2f);
    EXPECT_NEAR(channel.GetWeight(0), 0.8f, kFloatTolerance);
    EXPECT_NEAR(channel.GetWeight(1), 0.2f, kFloatTolerance);
    Run(0.3f);
    EXPECT_EQ(channel.GetWeight(0), 1.0f);
    EXPECT_EQ(channel.GetWeight(1), 0.0f);
    EXPECT_EQ(a.GetState(), CController::ACTIVE);
    EXPECT_EQ(b.GetState(), CController::WAITING);
}
