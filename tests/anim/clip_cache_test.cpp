// The clip cache: one file's keys shared by every clip loaded from it and freed with the last one;
// a rewritten file read anew; keys in any order loaded as the in-order file is, as adding them one
// by one places them.
#include "anim/clip_cache.h"
#include "anim/skeletal_animation.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>

using namespace fixtures;

namespace
{
class ClipCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3))); }

    TempDir dir;
    CSkeleton skeleton;
};

ANIM_CLIP TwoBones()
{
    ANIM_CLIP c;
    c.bones.push_back(RotationBlock(0, {0, 10}, AxisAngle(vec(0, 1, 0), 20)));
    c.bones.push_back(RotationBlock(2, {0, 5, 30}, AxisAngle(vec(1, 0, 0), 40)));
    return c;
}
} // namespace

TEST_F(ClipCacheTest, ClipsOfOneFileShareTheirKeysUntilTheLastGoes)
{
    ASSERT_TRUE(SaveAnimation("walk.xqa", TwoBones()));
    const size_t before = CClipCache::Instance().GetLiveCount();
    auto a = std::make_unique<CControllerSkeletalAnimation>("walk.xqa", &skeleton);
    auto b = std::make_unique<CControllerSkeletalAnimation>("walk.xqa", &skeleton);
    ASSERT_TRUE(a->Load("walk.xqa"));
    ASSERT_TRUE(b->Load("walk.xqa"));
    EXPECT_EQ(CClipCache::Instance().GetLiveCount(), before + 1);
    ASSERT_EQ(a->GetBonesKeyframed().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& ea = a->GetBonesKeyframed()[i];
        const auto& eb = b->GetBonesKeyframed()[i];
        EXPECT_EQ(ea.rot_graph, eb.rot_graph);           // one set of keys ...
        EXPECT_NE(ea.rot_controller, eb.rot_controller); // ... played by tracks of their own
        EXPECT_EQ(ea.rot_controller->GetGraph(), ea.rot_graph);
    }
    a->GetBonesKeyframed()[0].rot_controller->Update(0.2f);
    EXPECT_FLOAT_EQ(a->GetBonesKeyframed()[0].rot_controller->GetLocalTime(), 0.2f);
    EXPECT_FLOAT_EQ(b->GetBonesKeyframed()[0].rot_controller->GetLocalTime(), 0.0f);
    a.reset();
    EXPECT_EQ(CClipCache::Instance().GetLiveCount(), before + 1);
    b.reset();
    EXPECT_EQ(CClipCache::Instance().GetLiveCount(), before);
}

// A clip's rotation graphs lie side by side in block order (a block with positions only holds
// none), and its rotation tracks' clocks lie side by side too: the bone mixers' pass walks both in
// memory order.
TEST_F(ClipCacheTest, RotationGraphsAndTrackClocksLieSideBySide)
{
    ANIM_CLIP c = TwoBones();
    ANIM_BONE_BLOCK positions_only;
    positions_only.bone_id = 1;
    positions_only.position_keys.push_back({0.0f, vec(1, 2, 3)});
    c.bones.insert(c.bones.begin() + 1, positions_only);
    ASSERT_TRUE(SaveAnimation("packed.xqa", c));
    CControllerSkeletalAnimation clip("packed.xqa", &skeleton);
    ASSERT_TRUE(clip.Load("packed.xqa"));
    const auto& entries = clip.GetBonesKeyframed();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].rot_graph, nullptr);
    ASSERT_NE(entries[0].rot_graph, nullptr);
    EXPECT_EQ(entries[2].rot_graph, entries[0].rot_graph + 1);
    EXPECT_EQ(entries[2].rot_graph->GetNodeCount(), 3);
    EXPECT_EQ(entries[2].rot_controller, entries[0].rot_controller + 1);
    EXPECT_EQ(&entries[2].rot_controller->Clock(), &entries[0].rot_controller->Clock() + 1);
    EXPECT_EQ(entries[1].pos_controller->GetGraph()->GetNodeCount(), 1);
}

TEST_F(ClipCacheTest, ARewrittenFileIsReadAnew)
{
    ASSERT_TRUE(SaveAnimation("c.xqa", TwoBones()));
    CControllerSkeletalAnimation first("c.xqa", &skeleton);
    ASSERT_TRUE(first.Load("c.xqa"));
    ANIM_CLIP changed = TwoBones();
    changed.bones[0] = RotationBlock(0, {0, 10}, AxisAngle(vec(0, 0, 1), 70));
    ASSERT_TRUE(SaveAnimation("c.xqa", changed));
    CControllerSkeletalAnimation second("c.xqa", &skeleton);
    ASSERT_TRUE(second.Load("c.xqa"));
    EXPECT_NE(first.GetBonesKeyframed()[0].rot_graph, second.GetBonesKeyframed()[0].rot_graph);
    const vec s = StoredRotation(AxisAngle(vec(0, 0, 1), 70));
    EXPECT_NEAR(second.GetBonesKeyframed()[0].rot_graph->Evaluate(0.1f).z, QuatFromXYZ(s.x, s.y, s.z).z,
                kTightTolerance);
    // The first clip keeps the keys it was loaded with.
    const vec old = StoredRotation(AxisAngle(vec(0, 1, 0), 20));
    EXPECT_NEAR(first.GetBonesKeyframed()[0].rot_graph->Evaluate(0.1f).y, QuatFromXYZ(old.x, old.y, old.z).y,
                kTightTolerance);
}

// A large clip whose keys come in reverse time order, with runs of equal times (kept in file order)
// and one time that is not a number (left out): the same nodes as the file in time order.
TEST_F(ClipCacheTest, KeysInReverseOrderLoadAsTheInOrderFile)
{
    constexpr int kKeys = 60000;
    ANIM_BONE_BLOCK reversed;
    reversed.bone_id = 1;
    for (int k = kKeys - 1; k >= 0; --k)
    {
        const float frame = static_cast<float>(k / 3); // three keys per time
        reversed.position_keys.push_back({frame, vec(static_cast<float>(k), 0, 0)});
        reversed.rotation_keys.push_back({frame, AxisAngle(vec(0, 1, 0), 0.001f * static_cast<float>(k))});
    }
    reversed.rotation_keys.insert(reversed.rotation_keys.begin() + 7,
                                  {std::numeric_limits<float>::quiet_NaN(), AxisAngle(vec(1, 0, 0), 5)});
    // The in-order file: ascending times, equal times in the order the reversed file holds them.
    ANIM_BONE_BLOCK ordered;
    ordered.bone_id = 1;
    for (int t = 0; t < kKeys / 3; ++t)
        for (int k = 3 * t + 2; k >= 3 * t; --k)
        {
            ordered.position_keys.push_back({static_cast<float>(t), vec(static_cast<float>(k), 0, 0)});
            ordered.rotation_keys.push_back(
                {static_cast<float>(t), AxisAngle(vec(0, 1, 0), 0.001f * static_cast<float>(k))});
        }
    ANIM_CLIP r, o;
    r.bones.push_back(reversed);
    o.bones.push_back(ordered);
    ASSERT_TRUE(SaveAnimation("reversed.xqa", r));
    ASSERT_TRUE(SaveAnimation("ordered.xqa", o));

    CControllerSkeletalAnimation a("reversed.xqa", &skeleton), b("ordered.xqa", &skeleton);
    ASSERT_TRUE(a.Load("reversed.xqa"));
    ASSERT_TRUE(b.Load("ordered.xqa"));
    const auto& ea = a.GetBonesKeyframed()[0];
    const auto& eb = b.GetBonesKeyframed()[0];
    ASSERT_EQ(ea.rot_graph->GetNodes().size(), static_cast<size_t>(kKeys));
    ASSERT_EQ(ea.pos_graph->GetNodes().size(), static_cast<size_t>(kKeys));
    const auto& ra = ea.rot_graph->GetNodes();
    const auto& rb = eb.rot_graph->GetNodes();
    EXPECT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(ra[0])), 0);
    const auto& pa = ea.pos_graph->GetNodes();
    const auto& pb = eb.pos_graph->GetNodes();
    EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(pa[0])), 0);
    EXPECT_EQ(ra.back().time, static_cast<float>(kKeys / 3 - 1) / 30.0f);
    EXPECT_EQ(pa[3].value.x, 5.0f); // time 1: keys 5, 4, 3 as the reversed file lists them
    EXPECT_EQ(pa[5].value.x, 3.0f);
}

TEST(CurveGraphAddKeys, PlacesKeysAsAddingThemOneByOne)
{
    std::mt19937 rng(42u);
    for (int set = 0; set < 200; ++set)
    {
        std::vector<CCurveGraphLinear<float>::GRAPH_NODE> keys;
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k)
            keys.push_back({0.5f * static_cast<float>(rng() % 12) - 1.0f, static_cast<float>(k)});
        CCurveGraphLinear<float> one, many;
        for (const auto& k : keys)
            one.AddKey(k.time, k.value);
        many.AddKeys(keys);
        ASSERT_EQ(one.GetNodes().size(), many.GetNodes().size());
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(one.GetNodes()[i].time, many.GetNodes()[i].time) << set << " " << i;
            EXPECT_EQ(one.GetNodes()[i].value, many.GetNodes()[i].value) << set << " " << i;
        }
    }
}
