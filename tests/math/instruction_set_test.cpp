// The instruction set in use: every processor runs SSE2, a forced set is the one in use until the
// next, a set the processor lacks is refused without a change, and the names are the ones the
// environment variable takes.
#include "math/instruction_set.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TEST(InstructionSet, ForcedSetsAreInUseAndMissingOnesAreRefused)
{
    EXPECT_TRUE(ProcessorRuns(INSTRUCTION_SET::SSE2));
    // The widest the processor runs is the default (no ANIM_INSTRUCTION_SET in the tests' environment).
    INSTRUCTION_SET widest = INSTRUCTION_SET::SSE2;
    for (INSTRUCTION_SET set : kInstructionSets)
        if (ProcessorRuns(set))
            widest = set;
    EXPECT_EQ(CurrentInstructionSet(), widest);
    if (ProcessorRuns(INSTRUCTION_SET::AVX512))
    {
        EXPECT_TRUE(ProcessorRuns(INSTRUCTION_SET::AVX2)) << "AVX-512 comes with AVX2 and FMA";
    }
    for (INSTRUCTION_SET set : kInstructionSets)
    {
        const INSTRUCTION_SET before = CurrentInstructionSet();
        EXPECT_EQ(ForceInstructionSet(set), ProcessorRuns(set)) << InstructionSetName(set);
        EXPECT_EQ(CurrentInstructionSet(), ProcessorRuns(set) ? set : before) << InstructionSetName(set);
    }
    EXPECT_TRUE(ForceInstructionSet(widest));
}

TEST(InstructionSet, Names)
{
    EXPECT_STREQ(InstructionSetName(INSTRUCTION_SET::SCALAR), "scalar");
    EXPECT_STREQ(InstructionSetName(INSTRUCTION_SET::SSE2), "sse2");
    EXPECT_STREQ(InstructionSetName(INSTRUCTION_SET::AVX2), "avx2");
    EXPECT_STREQ(InstructionSetName(INSTRUCTION_SET::AVX512), "avx512");
}

// ANIM_INSTRUCTION_SET names the set a process starts with: this test runs itself with it set, and
// the copy (told by ANIM_TEST_EXPECTED_SET) checks the set in use.
TEST(InstructionSet, TheEnvironmentChoosesTheSetAtStart)
{
    if (const char* expected = std::getenv("ANIM_TEST_EXPECTED_SET"))
    {
        EXPECT_STREQ(InstructionSetName(CurrentInstructionSet()), expected);
        return;
    }
    INSTRUCTION_SET widest = INSTRUCTION_SET::SSE2;
    for (INSTRUCTION_SET set : kInstructionSets)
        if (ProcessorRuns(set))
            widest = set;
    struct ROW
    {
        const char* variable;
        const char* expected;
    };
    const ROW rows[] = {{"sse2", "sse2"},
                        {"avx2", ProcessorRuns(INSTRUCTION_SET::AVX2) ? "avx2" : InstructionSetName(widest)},
                        {"AVX2", InstructionSetName(widest)}, // names are lower case
                        {"neon", InstructionSetName(widest)}};
    TempDir dir; // the copies' output files
    for (const ROW& row : rows)
    {
        ChildProcess self;
        ASSERT_TRUE(self.Start(
            "/proc/self/exe", {"--gtest_filter=InstructionSet.TheEnvironmentChoosesTheSetAtStart"},
            dir.Path(), {{"ANIM_INSTRUCTION_SET", row.variable}, {"ANIM_TEST_EXPECTED_SET", row.expected}}));
        EXPECT_EQ(self.Wait(60.0), 0) << row.variable << "\n" << self.Stdout();
    }
}
