// CSkeleton and CBone: bone records, the bind pass, the matrix pass, skinning copy, debug view and
// the hardened reader (bad parent indices, long names, truncated records).
#include "core/mem_file.h"
#include "anim/skeleton.h"
#include "core/debug_draw_interface.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "tools/writers/skeleton_writer.h"
#include "support/log_text.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Loads skeletons from bone records written to a temporary file and checks the matrices, lookups,
// debug drawing and log lines they give. Records turns a list into bytes and LoadBytes reads them
// back, so a test can cut the bytes or announce a wrong count in between. The pose tests follow a
// fixed order: ResetPose or RebuildPose puts a local matrix in Pose, UpdateMatrices chains it into
// World and replaces Pose with the skinning matrix, and CopySkinningMatrices copies that to a
// global array. The drawer pointer, that array and the bind pose table outlive a single test.
void ExpectMatNear(const mat4& a, const mat4& b, float tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

mat4 Translation(float x, float y, float z)
{
    mat4 m;
    m.SetTranslation(x, y, z);
    return m;
}

// Writes the bytes to a file in the current (temporary) folder and loads count records from it.
bool LoadBytes(CSkeleton& s, const std::string& bytes, unsigned count)
{
    CBinaryWriter w;
    w.PutRaw(bytes.data(), bytes.size());
    if (!w.SaveTo("bones.bin"))
        return false;
    CMemFile f("bones.bin");
    // False can mean a failed write or open as well as refused records. The file object is gone
    // when this function returns, so whatever the tests read later must be held by the skeleton
    // itself.
    if (f.IsError())
        return false;
    return s.Load(f, count);
}

std::string Records(const std::vector<BONE_RECORD>& bones)
{
    CBinaryWriter w;
    WriteBoneRecords(w, bones);
    return w.Str();
}

bool LoadRecords(CSkeleton& s, const std::vector<BONE_RECORD>& bones)
{
    return LoadBytes(s, Records(bones), static_cast<unsigned>(bones.size()));
}

// Rotation about the Y axis by degrees as a unit quaternion (x, y, z, w).
vec4 QuatY(float degrees)
{
    // A quaternion holds half the angle, hence 360 and not 180: for 90 degrees h is 0.785, and
    // both sine and cosine are 0.7071.
    const float h = degrees * 3.14159265f / 360.0f;
    return vec4(0.0f, std::sin(h), 0.0f, std::cos(h));
}

// Records every debug-draw call as a line of text.
class CRecordingDraw : public IXQADebugDraw
{
public:
    std::vector<std::string> calls;

    void SetColor(float r, float g, float b) override { Add("color", {r, g, b}); }
    void DrawPoint(float x, float y, float z, float size) override { Add("point", {x, y, z, size}); }
    // The vector overloads get tags of their own, so the recorded text also shows which overload
    // was called. An expected "point" does not match a "pointv".
    void DrawPoint(const vec& p, float size) override { Add("pointv", {p.x, p.y, p.z, size}); }
    void DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width) override
    {
        Add("line", {x1, y1, z1, x2, y2, z2, width});
    }
    void DrawLine(const vec& a, const vec& b, float width) override
    {
        Add("linev", {a.x, a.y, a.z, b.x, b.y, b.z, width});
    }

private:
    void Add(const char* what, std::initializer_list<float> values)
    {
        std::string s = what;
        char buf[32];
        for (float v : values)
        {
            // Rounded to 1e-4 (and -0 folded into 0) so single-precision noise does not show.
            const double rounded = std::round(static_cast<double>(v) * 1e4) / 1e4 + 0.0;
            // %g drops trailing zeros, so 10.0f prints as "10". A value like -4e-8 rounds to -0,
            // and adding 0.0 makes it plain 0; without that it would print as "-0" and miss the
            // expected text.
            std::snprintf(buf, sizeof buf, " %g", rounded);
            s += buf;
        }
        calls.push_back(s);
    }
};

// Installs a drawer for one test and takes it away again.
class ScopedDraw
{
public:
    explicit ScopedDraw(IXQADebugDraw* d) : previous(g_pDebugDraw) { g_pDebugDraw = d; }
    // The destructor puts back the previous drawer and not null, so scopes can be nested. It also
    // runs when an ASSERT leaves the test early, which keeps the global from pointing at a
    // destroyed local drawer.
    ~ScopedDraw() { g_pDebugDraw = previous; }
    ScopedDraw(const ScopedDraw&) = delete;
    ScopedDraw& operator=(const ScopedDraw&) = delete;

private:
    IXQADebugDraw* previous; // not owned
};
} // namespace

TEST(Bone, ConstructionDefaults)
{
    CBone b;
    EXPECT_EQ(b.GetName(), "def");
    EXPECT_EQ(b.GetParent(), nullptr);
    ExpectMatNear(b.InverseBind(), mat4(), 0.0f);
    ExpectMatNear(b.BindLocal(), mat4(), 0.0f);
    ExpectMatNear(b.World(), mat4(), 0.0f);
    ExpectMatNear(b.Pose(), mat4(), 0.0f);
    // A new bone's rotation is all zeros, which is not the identity quaternion. A rotation has to
    // be set before RebuildPose can give a meaningful matrix.
    EXPECT_QUAT_NEAR(b.Rotation(), vec4(0, 0, 0, 0), 0.0f);
    EXPECT_VEC_NEAR(b.Position(), vec(0, 0, 0), 0.0f);
}

TEST(Bone, RebuildPoseIsBindLocalTimesTranslationTimesRotation)
{
    CBone b;
    mat4 bind;
    bind.SetRotation(QuatY(30.0f));
    bind.SetTranslation(1, 2, 3);
    b.SetBindLocal(bind);
    b.Rotation() = vec4(0, 0, 0, 1);
    b.RebuildPose();
    ExpectMatNear(b.Pose(), b.BindLocal(), 0.0f); // identity delta reproduces the bind pose

    b.Rotation() = QuatY(90.0f);
    b.Position() = vec(0, 0, 5);
    b.RebuildPose();
    // The order of the factors matters. With the translation to the left of the rotation, the
    // offset (0, 0, 5) is applied along the bind axes as it is; swapped, the 90 degree turn would
    // make it (5, 0, 0).
    mat4 r;
    r.SetRotation(QuatY(90.0f));
    ExpectMatNear(b.Pose(), b.BindLocal() * Translation(0, 0, 5) * r, kFloatTolerance);
}

TEST(Skeleton, SingleRootBone)
{
    TempDir dir;
    CSkeleton s;
    BONE_RECORD root;
    root.name = "root";
    root.position = vec(1, 2, 3);
    root.rotation = vec4(0, 0, 0, 0); // stored as (0, 0, 0): w restored as -1
    ASSERT_TRUE(LoadRecords(s, {root}));
    ASSERT_EQ(s.GetBoneCount(), 1u);
    CBone* b = s.GetBone(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetName(), "root");
    EXPECT_EQ(b->GetParent(), nullptr);
    ExpectMatNear(b->BindLocal(), Translation(1, 2, 3), 0.0f);
    ExpectMatNear(b->World(), Translation(1, 2, 3), 0.0f);
    ExpectMatNear(b->InverseBind(), Translation(-1, -2, -3), kFloatTolerance);
    EXPECT_QUAT_NEAR(b->Rotation(), vec4(0, 0, 0, 1), 0.0f);
    // Position is an offset from the bind pose, so it is zero although the record places the bone
    // at (1, 2, 3). That place is found in BindLocal and World.
    EXPECT_VEC_NEAR(b->Position(), vec(0, 0, 0), 0.0f);

    // After both calls World is the bind position again, while Pose is World times InverseBind.
    // For (1, 2, 3) and (-1, -2, -3) these cancel to the identity, so an unmoved bone leaves its
    // vertices where they are.
    s.ResetPose();
    s.UpdateMatrices();
    ExpectMatNear(b->Pose(), mat4(), kFloatTolerance);
    ExpectMatNear(b->World(), Translation(1, 2, 3), kFloatTolerance);

    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<#> Loading skeleton from file : 1 bones <>"), std::string::npos);
    EXPECT_NE(log.find("<#> Bone root added. <>"), std::string::npos);
}

TEST(Skeleton, ChildWorldIsParentWorldTimesBindAndDrawsLineToParent)
{
    TempDir dir;
    CSkeleton s;
    BONE_RECORD root{"hips", -1, vec(0, 10, 0), QuatY(90.0f)};
    BONE_RECORD child{"spine", 0, vec(0, 0, 1), vec4(0, 0, 0, 1)};
    ASSERT_TRUE(LoadRecords(s, {root, child}));
    CBone* r = s.GetBone(0);
    CBone* c = s.GetBone(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParent(), r);
    ExpectMatNear(c->World(), r->World() * c->BindLocal(), kFloatTolerance);
    // +90 degrees about Y turns the child's offset (0, 0, 1) into (1, 0, 0).
    EXPECT_VEC_NEAR(c->World().GetTranslation(), vec(1, 10, 0), kFloatTolerance);
    ExpectMatNear(c->InverseBind() * c->World(), mat4(), kFloatTolerance);
    // The stored x, y, z were negated so that the restored negative w gives the same rotation.
    EXPECT_QUAT_NEAR(r->BindLocal().ToQuaternion(), QuatY(90.0f), kFloatTolerance);
    // The animated rotation is a change from the bind pose: none yet.
    EXPECT_QUAT_NEAR(r->Rotation(), vec4(0, 0, 0, 1), 0.0f);

    CRecordingDraw draw;
    ScopedDraw scoped(&draw);
    s.DebugDraw();
    const std::vector<std::string> expected = {"color 0 1 0",         "point 0 10 0 10", "color 1 1 0",
                                               "color 1 0 0",         "point 1 10 0 10", "color 1 1 0",
                                               "line 1 10 0 0 10 0 1"};
    ASSERT_EQ(draw.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(draw.calls[i], expected[i]) << i;
}

// Skeletons loaded from the same records point at one copy of the bind matrices, which lives as
// long as one of them does; other records get their own; a bone given a bind matrix of its own
// changes only itself.
TEST(Skeleton, BindMatricesAreSharedBetweenSkeletonsLoadedAlike)
{
    TempDir dir;
    const std::vector<BONE_RECORD> bones = {{"hips", -1, vec(0, 10, 0), QuatY(90.0f)},
                                            {"spine", 0, vec(0, 0, 1), vec4(0, 0, 0, 1)}};
    std::vector<BONE_RECORD> other = bones;
    other[1].position = vec(0, 0, 2);
    // The table is shared by the whole process, so the test counts from what is already there. The
    // three skeletons add 2 blocks: one for a and b together, one for c.
    const size_t before = CBindPoseTable::Instance().GetLiveCount();
    // This one is on the heap so that it can be destroyed while b still uses the shared block.
    auto a = std::make_unique<CSkeleton>();
    CSkeleton b, c;
    ASSERT_TRUE(LoadRecords(*a, bones));
    ASSERT_TRUE(LoadRecords(b, bones));
    ASSERT_TRUE(LoadRecords(c, other));
    EXPECT_EQ(CBindPoseTable::Instance().GetLiveCount(), before + 2);
    for (int i = 0; i < 2; ++i)
    {
        // Addresses are compared, not values, because two separate copies with equal numbers would
        // pass a comparison of values.
        EXPECT_EQ(&a->GetBone(i)->InverseBind(), &b.GetBone(i)->InverseBind()) << i;
        EXPECT_NE(&a->GetBone(i)->BindLocal(), &c.GetBone(i)->BindLocal()) << i;
    }
    EXPECT_VEC_NEAR(c.GetBone(1)->BindLocal().GetTranslation(), vec(0, 0, 2), 0.0f);

    // This is a copy and not a reference. A reference would follow any change to the shared block,
    // and the comparisons below would then compare the block with itself.
    const mat4 shared = b.GetBone(1)->BindLocal();
    // The bone must get a block of its own before it is written to, or b's bone would move as
    // well. Its inverse bind matrix is not recomputed and still equals the shared one.
    a->GetBone(1)->SetBindLocal(Translation(7, 8, 9));
    EXPECT_VEC_NEAR(a->GetBone(1)->BindLocal().GetTranslation(), vec(7, 8, 9), 0.0f);
    ExpectMatNear(a->GetBone(1)->InverseBind(), b.GetBone(1)->InverseBind(), 0.0f);
    ExpectMatNear(b.GetBone(1)->BindLocal(), shared, 0.0f);

    a.reset(); // b still holds the block
    ExpectMatNear(b.GetBone(1)->BindLocal(), shared, 0.0f);
    EXPECT_EQ(CBindPoseTable::Instance().GetLiveCount(), before + 2);
    // Releasing b drops the last use of the common block, so the count falls by one. The block of
    // c remains.
    b.Release();
    EXPECT_EQ(CBindPoseTable::Instance().GetLiveCount(), before + 1);
}

TEST(Skeleton, UpdateMatricesChainsAnimatedPoses)
{
    TempDir dir;
    CSkeleton s;
    ASSERT_TRUE(LoadRecords(s, {{"a", -1, vec(0, 1, 0), vec4(0, 0, 0, 1)},
                                {"b", 0, vec(0, 2, 0), vec4(0, 0, 0, 1)},
                                {"c", 1, vec(0, 3, 0), QuatY(45.0f)}}));
    s.ResetPose();
    // Turn the middle bone by 90 degrees about Y and push it along its local X.
    CBone* b = s.GetBone(1);
    b->Rotation() = QuatY(90.0f);
    b->Position() = vec(1, 0, 0);
    // Writing the rotation and position does not touch the matrix; RebuildPose carries them into
    // Pose, where UpdateMatrices picks them up.
    b->RebuildPose();
    // The local matrices have to be copied now, because UpdateMatrices overwrites Pose with the
    // skinning matrix and the local one can't be read from there afterwards.
    const mat4 localA = s.GetBone(0)->Pose();
    const mat4 localB = b->Pose();
    const mat4 localC = s.GetBone(2)->Pose();
    s.UpdateMatrices();

    const mat4 worldA = localA;
    const mat4 worldB = worldA * localB;
    const mat4 worldC = worldB * localC;
    ExpectMatNear(s.GetBone(0)->World(), worldA, 0.0f);
    ExpectMatNear(s.GetBone(1)->World(), worldB, 0.0f);
    ExpectMatNear(s.GetBone(2)->World(), worldC, 0.0f);
    // Bone a was not moved, so its skinning matrix is the identity. Bone c was not moved either,
    // but it inherits the motion of b and its matrix must use its own inverse bind.
    ExpectMatNear(s.GetBone(0)->Pose(), mat4(), kFloatTolerance);
    ExpectMatNear(s.GetBone(2)->Pose(), worldC * s.GetBone(2)->InverseBind(), 0.0f);
    // The heights 1 and 2 of a and b add up to 3, and the push of 1 along X comes on top. The 90
    // degree turn of b does not affect its own position, only that of its children.
    EXPECT_VEC_NEAR(s.GetBone(1)->World().GetTranslation(), vec(1, 3, 0), kFloatTolerance);
}

TEST(Skeleton, LookupsAndRemoval)
{
    TempDir dir;
    CSkeleton s, other;
    ASSERT_TRUE(LoadRecords(s, {{"a", -1, vec(), vec4(0, 0, 0, 1)}, {"b", 0, vec(), vec4(0, 0, 0, 1)}}));
    ASSERT_TRUE(LoadRecords(other, {{"x", -1, vec(), vec4(0, 0, 0, 1)}}));
    EXPECT_EQ(s.GetBone(-1), nullptr);
    EXPECT_EQ(s.GetBone(static_cast<int>(s.GetBoneCount())), nullptr);
    // The pointer is taken before the removal because index 1 gives no bone afterwards. Removal
    // only takes the bone out of the list, so pointers to it, and its own parent pointer, stay
    // valid while the skeleton lives.
    CBone* b = s.GetBone(1);
    EXPECT_EQ(s.GetBoneIndex(b), 1);
    EXPECT_EQ(s.GetBoneIndex(other.GetBone(0)), -1);
    EXPECT_EQ(s.GetBoneIndex(nullptr), -1);
    EXPECT_EQ(s.FindBone(b), b);
    EXPECT_EQ(s.FindBone(other.GetBone(0)), nullptr);

    s.RemoveBone(other.GetBone(0)); // not in the list: nothing happens
    EXPECT_EQ(s.GetBoneCount(), 2u);
    s.RemoveBone(b);
    EXPECT_EQ(s.GetBoneCount(), 1u);
    EXPECT_EQ(s.GetBoneIndex(b), -1);
    EXPECT_EQ(b->GetName(), "b"); // still allocated, and freed by the skeleton (leak-checked)
    EXPECT_EQ(b->GetParent(), s.GetBone(0));
}

TEST(Skeleton, FortyBonesGiveThirtyTwoSkinningMatrices)
{
    TempDir dir;
    CSkeleton s;
    std::vector<BONE_RECORD> records;
    for (int i = 0; i < 40; ++i)
        records.push_back({"b" + std::to_string(i), i - 1, vec(0, 1, 0), vec4(0, 0, 0, 1)});
    ASSERT_TRUE(LoadRecords(s, records));
    ASSERT_EQ(s.GetBoneCount(), 40u);
    // Pose is written directly and UpdateMatrices is left out, since that would replace these
    // markers with computed matrices.
    for (int i = 0; i < 40; ++i)
        s.GetBone(i)->Pose() = Translation(static_cast<float>(i), 0, 0); // tell the copies apart
    // The global array may still hold matrices from an earlier copy. Filling it with a value that
    // no bone has makes sure that the checks below see what this call wrote.
    const mat4 sentinel = Translation(-7, -7, -7);
    for (mat4& m : skinning_matrices)
        m = sentinel;
    mat4* out = s.CopySkinningMatrices();
    EXPECT_EQ(out, skinning_matrices);
    EXPECT_EQ(skinning_count, 32);
    // Element 12 is the X translation, so matrix i must carry the marker i. The copy stops at 32,
    // and bones 32 to 39 get no skinning matrix.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out[i][12], static_cast<float>(i)) << i;

    CSkeleton small;
    // A smaller skeleton has to bring the global count down from 32 to 3, or whoever uses the
    // array would take old matrices for bones.
    ASSERT_TRUE(LoadRecords(small, {records[0], records[1], records[2]}));
    small.CopySkinningMatrices();
    EXPECT_EQ(skinning_count, 3);
}

TEST(Skeleton, RadicandAtOrBelowZeroGivesWZero)
{
    TempDir dir;
    CSkeleton s;
    // Stored x, y, z = (0.8, 0.8, 0): 1 - 0.64 - 0.64 < 0.
    ASSERT_TRUE(LoadRecords(s, {{"r", -1, vec(), vec4(0.8f, 0.8f, 0.0f, 0.0f)}}));
    // The root of -0.28 would be NaN and spread through the matrix, so w becomes 0 instead. The
    // quaternion (0.8, 0.8, 0, 0) is not of unit length, and the expected matrix is built from it
    // without scaling.
    mat4 expected;
    expected.SetRotation(0.8f, 0.8f, 0.0f, 0.0f);
    ExpectMatNear(s.GetBone(0)->BindLocal(), expected, 0.0f);
}

TEST(Skeleton, DebugDrawWithoutBonesOrDrawerDrawsNothing)
{
    CRecordingDraw draw;
    {
        ScopedDraw scoped(&draw);
        CSkeleton empty;
        empty.DebugDraw();
        EXPECT_TRUE(draw.calls.empty());
    }
    TempDir dir;
    CSkeleton s;
    ASSERT_TRUE(LoadRecords(s, {{"a", -1, vec(), vec4(0, 0, 0, 1)}}));
    // Here there is a bone to draw but no drawer, the reverse of the first half. DebugDraw has to
    // test the global pointer before it uses it.
    ScopedDraw none(nullptr);
    s.DebugDraw(); // must not crash
    EXPECT_TRUE(draw.calls.empty());
}

TEST(Skeleton, ReleaseLogsAndEmpties)
{
    TempDir dir;
    {
        // The inner scope lets the destructor run before the log is read. It releases a skeleton
        // that is already empty, so Release must stand being called twice, and it logs a line both
        // times.
        CSkeleton s;
        ASSERT_TRUE(LoadRecords(s, {{"a", -1, vec(), vec4(0, 0, 0, 1)}}));
        s.Release();
        EXPECT_EQ(s.GetBoneCount(), 0u);
        EXPECT_EQ(s.GetBone(0), nullptr);
    } // the destructor releases again
    EXPECT_EQ(CountOccurrences(ReadLog(dir), "<#> Skeleton release <>"), 2u);
}

TEST(Skeleton, BadParentIndexMakesARootWithAnErrorLine)
{
    // A parent must be an earlier record, or -1 for a root, so for record 1 only 0 and -1 are
    // good. The cases are the bone itself, a later bone, an index past the end, and negative or
    // huge numbers. The load still succeeds and the bone becomes a root.
    struct Case
    {
        int parent;
    } cases[] = {{1}, {2}, {7}, {-2}, {-1000000}, {0x7fffffff}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parent);
        // A new folder per case gives a new log, so a line from an earlier case can't satisfy the
        // search below.
        TempDir dir;
        CSkeleton s;
        ASSERT_TRUE(LoadRecords(s, {{"root", -1, vec(0, 1, 0), vec4(0, 0, 0, 1)},
                                    {"stray", c.parent, vec(0, 5, 0), vec4(0, 0, 0, 1)},
                                    {"leaf", 1, vec(0, 1, 0), vec4(0, 0, 0, 1)}}));
        CBone* stray = s.GetBone(1);
        EXPECT_EQ(stray->GetParent(), nullptr);
        ExpectMatNear(stray->World(), stray->BindLocal(), 0.0f);
        EXPECT_EQ(s.GetBone(2)->GetParent(), stray);
        // The leaf is 1 above the stray bone at height 5, which gives 6. Had the stray bone been
        // attached to the root at height 1, it would be 7.
        EXPECT_VEC_NEAR(s.GetBone(2)->World().GetTranslation(), vec(0, 6, 0), kFloatTolerance);
        const std::string log = ReadLog(dir);
        EXPECT_NE(log.find("<!> Bone stray names parent " + std::to_string(c.parent)), std::string::npos)
            << log;
    }
}

TEST(Skeleton, LongNamesAreCutTo63Bytes)
{
    // The lengths lie on both sides of the 63 byte limit and go well beyond it. Cutting the name
    // must not cut the reading: the rest, up to the terminator, has to be consumed, or the next
    // record would start in the middle of this one.
    for (size_t length : {62u, 63u, 64u, 100u, 126u, 127u, 128u, 300u})
    {
        SCOPED_TRACE(length);
        TempDir dir;
        CSkeleton s;
        const std::string name(length, 'n');
        ASSERT_TRUE(LoadRecords(
            s, {{name, -1, vec(1, 2, 3), vec4(0, 0, 0, 1)}, {"next", 0, vec(4, 5, 6), vec4(0, 0, 0, 1)}}));
        ASSERT_EQ(s.GetBoneCount(), 2u);
        EXPECT_EQ(s.GetBone(0)->GetName(), name.substr(0, 63));
        // The record after a long name is read from the right bytes.
        EXPECT_EQ(s.GetBone(1)->GetName(), "next");
        EXPECT_EQ(s.GetBone(1)->GetParent(), s.GetBone(0));
        EXPECT_VEC_NEAR(s.GetBone(1)->BindLocal().GetTranslation(), vec(4, 5, 6), 0.0f);
    }
}

TEST(Skeleton, TruncatedRecordsAreRefusedKeepingCompleteBones)
{
    const std::string bytes =
        Records({{"root", -1, vec(1, 2, 3), vec4(0, 0, 0, 1)}, {"child", 0, vec(4, 5, 6), vec4(0, 0, 0, 1)}});
    // The name "root" takes 5 bytes with its terminator. The parent index adds 4 and the three
    // position and three rotation floats add 24, so the second record starts at byte 33.
    const size_t firstRecord = 5 + 28;
    // Every cut inside the second record: name, parent, position and each rotation float.
    for (size_t cut = firstRecord; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        TempDir dir;
        CSkeleton s;
        EXPECT_FALSE(LoadBytes(s, bytes.substr(0, cut), 2));
        ASSERT_EQ(s.GetBoneCount(), 1u);
        EXPECT_EQ(s.GetBone(0)->GetName(), "root");
        EXPECT_VEC_NEAR(s.GetBone(0)->World().GetTranslation(), vec(1, 2, 3), 0.0f);
        // The record number in the message counts from 1, and the 2 after it is the announced
        // count, not the number of bones loaded.
        EXPECT_NE(ReadLog(dir).find("<!> Skeleton data end inside bone record 2 of 2"), std::string::npos);
    }
    // With the first record incomplete there is nothing to keep, so no half-read bone may show up
    // in the list.
    for (size_t cut = 0; cut < firstRecord; ++cut)
    {
        SCOPED_TRACE(cut);
        TempDir dir;
        CSkeleton s;
        EXPECT_FALSE(LoadBytes(s, bytes.substr(0, cut), 2));
        EXPECT_EQ(s.GetBoneCount(), 0u);
    }
}

TEST(Skeleton, HugeCountWithFewRecordsIsRefused)
{
    TempDir dir;
    CSkeleton s;
    EXPECT_FALSE(LoadBytes(s, Records({{"only", -1, vec(), vec4(0, 0, 0, 1)}}), 65535));
    EXPECT_EQ(s.GetBoneCount(), 1u);
    // The same skeleton is loaded again with the largest count and no data at all. The refusal
    // must come from the missing bytes, before anything is sized by the count, and the bone from
    // the load above stays.
    EXPECT_FALSE(LoadBytes(s, std::string(), 0xFFFFFFFFu));
    EXPECT_EQ(s.GetBoneCount(), 1u);
}

TEST(Skeleton, ZeroBonesLoads)
{
    TempDir dir;
    CSkeleton s;
    EXPECT_TRUE(LoadBytes(s, std::string(), 0));
    EXPECT_EQ(s.GetBoneCount(), 0u);
    s.ResetPose();
    s.UpdateMatrices();
    // The passes have to cope with an empty list. The copy must still set the count to 0, because
    // the global may hold a number left by an earlier copy.
    s.CopySkinningMatrices();
    EXPECT_EQ(skinning_count, 0);
}
