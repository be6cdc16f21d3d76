// The slerp graph's per-segment constants give the full slerp's values bit for bit, until a key
// added one by one drops them; the end time kept with them answers as the keys do.
#include "anim/curve_graph_slerp.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

TEST(CurveGraphSlerp, SegmentConstantsGiveTheFullSlerpBitForBit)
{
    std::mt19937 rng(5u);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<CCurveGraphSlerp::GRAPH_NODE> keys;
    vec4 q(0, 0, 0, 1);
    for (int k = 0; k < 60; ++k)
    {
        if (k % 7 != 3) // every seventh key repeats the last: the nearly-equal branch
        {
            q = vec4(n(rng), n(rng), n(rng), n(rng));
            const float len = std::sqrt(Dot4(q, q));
            q = q * (k % 2 ? -1.0f / len : 1.0f / len); // either sign: the shorter-arc flip
        }
        keys.push_back({0.1f * static_cast<float>(k), q});
    }
    CCurveGraphSlerp plain, prepared;
    for (const auto& k : keys)
        plain.AddKey(k.time, k.value);
    prepared.AddKeys(keys);
    ASSERT_FALSE(plain.HasSegmentConstants());
    ASSERT_TRUE(prepared.HasSegmentConstants());
    int cursor = -1;
    for (int i = -10; i < 6200; ++i)
    {
        const float t = 0.001f * static_cast<float>(i);
        const vec4 a = plain.Evaluate(t), b = prepared.EvaluateFrom(t, cursor), c = prepared.Evaluate(t);
        for (int e = 0; e < 4; ++e)
        {
            ASSERT_TRUE(SameBits((&a.x)[e], (&b.x)[e])) << t;
            ASSERT_TRUE(SameBits((&a.x)[e], (&c.x)[e])) << t;
        }
        ASSERT_EQ(prepared.IsPastKeptEnd(t), plain.IsPastEnd(t)) << t;
    }
    // A segment found elsewhere is taken only where it exists here, with the same key times.
    EXPECT_TRUE(prepared.SegmentTimesAre(3, keys[3].time, keys[4].time));
    EXPECT_TRUE(prepared.SegmentTimesAre(58, keys[58].time, keys[59].time)); // the last segment
    EXPECT_FALSE(prepared.SegmentTimesAre(59, keys[59].time, keys[59].time)); // past the last key
    EXPECT_FALSE(prepared.SegmentTimesAre(-1, keys[0].time, keys[1].time));
    EXPECT_FALSE(prepared.SegmentTimesAre(3, keys[3].time, keys[5].time));
    EXPECT_FALSE(plain.SegmentTimesAre(3, keys[3].time, keys[4].time)) << "no constants to take";
    prepared.AddKey(2.55f, vec4(0, 1, 0, 0)); // a later key: back to the full slerp, same values
    plain.AddKey(2.55f, vec4(0, 1, 0, 0));
    EXPECT_FALSE(prepared.HasSegmentConstants());
    EXPECT_TRUE(SameBits(prepared.Evaluate(2.54f).y, plain.Evaluate(2.54f).y));
    prepared.AddKey(7.0f, vec4(1, 0, 0, 0)); // past the kept end: the end moves with the keys
    EXPECT_FALSE(prepared.IsPastKeptEnd(6.5f));
    EXPECT_TRUE(prepared.IsPastKeptEnd(7.5f));
}
