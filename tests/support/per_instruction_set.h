// A test run once per instruction set of math/instruction_set.h: the set is forced for the test's
// length and the one before it restored; a set the processor does not run skips, naming it.
#pragma once

#include "math/instruction_set.h"

#include <gtest/gtest.h>

#include <string>

class PerInstructionSet : public ::testing::TestWithParam<INSTRUCTION_SET>
{
protected:
    void SetUp() override
    {
        if (!ForceInstructionSet(GetParam()))
            GTEST_SKIP() << "the processor does not run " << InstructionSetName(GetParam());
    }
    void TearDown() override { ForceInstructionSet(previous); }

private:
    const INSTRUCTION_SET previous = CurrentInstructionSet();
};

inline std::string InstructionSetParamName(const ::testing::TestParamInfo<INSTRUCTION_SET>& info)
{
    return InstructionSetName(info.param);
}
