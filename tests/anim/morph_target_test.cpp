// CMorphTargetData: the ".xq2morph" reader with its refusals (signature, version, vertex count,
// target counts outside 0-20, short data) and a round trip through the morph writer.
#include "anim/morph_target.h"
#include "anim/morph_fixtures.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace fixtures;

namespace
{
const char* kFile = "t.xq2morph";

// Returns the result of Load without asserting it, so that tests of good and of refused files can
// share it.
bool LoadBytes(const TempDir& dir, CMorphTargetData& data, const std::string& bytes, uint16_t expected)
{
    dir.WriteFile(kFile, bytes);
    return data.Load(kFile, expected);
}

// Overwrites the 32-bit target count at offset 7.
std::string WithTargetCount(std::string bytes, int32_t count)
{
    // Offset 7 is not aligned for a 32-bit integer, hence the byte copy. The string is taken by
    // value, which leaves the caller's good file unchanged for the next case.
    std::memcpy(&bytes[7], &count, sizeof count);
    return bytes;
}
} // namespace

TEST(MorphTargetData, StartsEmpty)
{
    CMorphTargetData data;
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetTargetCount(), 0);
}

TEST(MorphTargetData, TwoTargetsOfThreeVerticesGiveTwentyFourFloats)
{
    TempDir dir;
    const MORPH_TARGETS_RECORD record = MorphTargets(2, 3);
    const std::string bytes = Bytes(record);
    // A header of 13 bytes, then 2 targets * 3 vertices * 4 floats * 4 bytes = 96.
    ASSERT_EQ(bytes.size(), 13u + 96u);
    CMorphTargetData data;
    ASSERT_TRUE(LoadBytes(dir, data, bytes, 3)) << Log(dir);
    EXPECT_EQ(data.GetTargetCount(), 2);
    EXPECT_EQ(data.GetVertexCount(), 3);
    ASSERT_EQ(data.GetFloatCount(), 24u);
    // Stored target by target, four floats per vertex, unchanged.
    for (int t = 0; t < 2; ++t)
        for (int v = 0; v < 3; ++v)
        {
            // The last element is t = 1, v = 2: (1 * 3 + 2) * 4 = 20, so it covers floats 20 to 23
            // of the 24.
            const float* e = data.GetData() + (t * 3 + v) * 4;
            EXPECT_EQ(e[0], record.targets[t][v].x);
            EXPECT_EQ(e[1], record.targets[t][v].y);
            EXPECT_EQ(e[2], record.targets[t][v].z);
            EXPECT_EQ(e[3], record.targets[t][v].w);
        }
    EXPECT_NE(Log(dir).find("<#> Adding morph target file t.xq2morph ... <>"), std::string::npos);
    data.Release();
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetTargetCount(), 2) << "the count stays after Release";
}

TEST(MorphTargetData, Refusals)
{
    const std::string good = Bytes(MorphTargets(2, 3));
    std::string version02 = good;
    // Byte 6 holds the minor version and byte 5 the major one, as the expected log lines show.
    version02[6] = 2;
    std::string version11 = good;
    version11[5] = 1;
    std::string badMagic = good;
    badMagic[4] = 'o';
    struct
    {
        const char* label;
        std::string bytes;
        uint16_t expected;
        const char* line;
        // The target count is kept once it has passed its range check, even if the load fails
        // later: a wrong vertex count leaves 2 and short data leaves 3. Refusals at the signature,
        // version or count range leave 0. In the short data case, 3 targets * 3 vertices * 4 = 36
        // floats would need 144 bytes, but the file still carries 96.
        int countAfter;
    } cases[] = {
        {"vertex count", good, 4, "<!>  - vertex count doesn't match, 3 != 4 <>", 2},
        {"version 0.2", version02, 3, "<!>  - bad version (this: 0.2 -> supported: 0.1) <>", 0},
        {"version 1.1", version11, 3, "<!>  - bad version (this: 1.1 -> supported: 0.1) <>", 0},
        {"signature", badMagic, 3, "<!>  - Not a morph target file <>", 0},
        {"short signature", "XQ2M", 3, "<!>  - Not a morph target file <>", 0},
        {"model file", std::string("XQ2\0\5", 5), 3, "<!>  - Not a morph target file <>", 0},
        {"negative count", WithTargetCount(good, -1), 3, "target count -1 outside 0 to 20", 0},
        {"huge negative count", WithTargetCount(good, INT32_MIN), 3, "outside 0 to 20", 0},
        {"21 targets", WithTargetCount(good, 21), 3, "target count 21 outside 0 to 20", 0},
        {"short data", WithTargetCount(good, 3), 3, "36 floats announced, 96 bytes left", 3},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own directory and log, so the counts of 1 below cannot include lines
        // from an earlier case.
        TempDir dir;
        CMorphTargetData data;
        EXPECT_FALSE(LoadBytes(dir, data, c.bytes, c.expected)) << c.label;
        EXPECT_EQ(Count(Log(dir), c.line), 1) << c.label << "\n" << Log(dir);
        EXPECT_EQ(Count(Log(dir), "Adding morph target file t.xq2morph ..."), 1) << c.label;
        EXPECT_EQ(data.GetData(), nullptr) << c.label;
        EXPECT_EQ(data.GetTargetCount(), c.countAfter) << c.label;
    }
}

TEST(MorphTargetData, MissingFile)
{
    TempDir dir;
    CMorphTargetData data;
    EXPECT_FALSE(data.Load("none.xq2morph", 3));
    // Both lines are searched for as one string, which also checks that the error directly follows
    // the announcement.
    EXPECT_NE(Log(dir).find("<#> Adding morph target file none.xq2morph ... <>\n<!>  - File not fount <>"),
              std::string::npos)
        << Log(dir);
}

TEST(MorphTargetData, TargetCountsFromZeroToTwentyLoad)
{
    // Both ends of the allowed range and one value between. A count of 0 loads successfully yet
    // leaves GetData null, so a caller has to judge success by the result of Load, not by the
    // pointer.
    for (int count : {0, 1, 20})
    {
        TempDir dir;
        CMorphTargetData data;
        ASSERT_TRUE(LoadBytes(dir, data, Bytes(MorphTargets(count, 5)), 5)) << count << Log(dir);
        EXPECT_EQ(data.GetTargetCount(), count);
        EXPECT_EQ(data.GetFloatCount(), static_cast<size_t>(count) * 5 * 4);
        EXPECT_EQ(data.GetData() != nullptr, count > 0);
    }
}

TEST(MorphTargetData, EveryTruncationIsRefused)
{
    const std::string good = Bytes(MorphTargets(2, 3));
    // Sizes run from 0 to 108, one byte short of the full 109. Cuts below 13 fall inside the
    // header, later ones inside the vertex data.
    for (size_t size = 0; size < good.size(); ++size)
    {
        TempDir dir;
        CMorphTargetData data;
        EXPECT_FALSE(LoadBytes(dir, data, good.substr(0, size), 3)) << size;
        EXPECT_NE(Log(dir).find("<!> "), std::string::npos) << size;
        EXPECT_EQ(data.GetData(), nullptr);
    }
}

TEST(MorphTargetData, ReloadReplacesTheData)
{
    TempDir dir;
    CMorphTargetData data;
    ASSERT_TRUE(LoadBytes(dir, data, Bytes(MorphTargets(2, 3)), 3));
    // A count of 50 is refused after a good load. The floats and the count of 2 from the first
    // file must both be gone, so a failed reload does not fall back to the old data.
    EXPECT_FALSE(LoadBytes(dir, data, WithTargetCount(Bytes(MorphTargets(2, 3)), 50), 3));
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetTargetCount(), 0);
}

TEST(MorphWriter, RefusesTargetsOfTheWrongLength)
{
    MORPH_TARGETS_RECORD r = MorphTargets(2, 3);
    // The first target is still valid, so a writer size of 0 shows that nothing is written before
    // all lengths have been checked.
    r.targets[1].pop_back();
    CBinaryWriter w;
    EXPECT_FALSE(WriteMorphTargets(w, r));
    EXPECT_EQ(w.Size(), 0u);
}
