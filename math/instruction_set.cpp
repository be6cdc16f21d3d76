// Processor detection and the choice of the instruction set, made once.
#include "math/instruction_set.h"

#include <cstdlib>
#include <cstring>

namespace
{
INSTRUCTION_SET Widest()
{
    INSTRUCTION_SET widest = INSTRUCTION_SET::SSE2;
    // Relies on kInstructionSets going from narrow to wide: the last set that runs wins, so with
    // AVX2 but no AVX-512F the result goes SCALAR, SSE2, AVX2 and stays there.
    for (INSTRUCTION_SET set : kInstructionSets)
        if (ProcessorRuns(set))
            widest = set;
    return widest;
}

INSTRUCTION_SET Chosen()
{
    INSTRUCTION_SET chosen = Widest();
    if (const char* name = std::getenv("ANIM_INSTRUCTION_SET"))
        for (INSTRUCTION_SET set : kInstructionSets)
            if (std::strcmp(name, InstructionSetName(set)) == 0 && ProcessorRuns(set))
                chosen = set;
    return chosen;
}

INSTRUCTION_SET& Current()
{
    // Initialised on the first call only, so later changes to the environment variable have no
    // effect; the returned reference lets ForceInstructionSet overwrite the choice.
    static INSTRUCTION_SET current = Chosen();
    return current;
}
} // namespace

bool ProcessorRuns(INSTRUCTION_SET set)
{
    __builtin_cpu_init(); // may run before the library's own start-up code has
    switch (set)
    {
    case INSTRUCTION_SET::SCALAR:
    case INSTRUCTION_SET::SSE2:
        return true;
    case INSTRUCTION_SET::AVX2:
        return __builtin_cpu_supports("avx2");
    case INSTRUCTION_SET::AVX512:
        // Asks for AVX2 as well, so a processor reporting only avx512f is refused.
        return ProcessorRuns(INSTRUCTION_SET::AVX2) && __builtin_cpu_supports("avx512f");
    }
    return false;
}

INSTRUCTION_SET CurrentInstructionSet()
{
    return Current();
}

bool ForceInstructionSet(INSTRUCTION_SET set)
{
    if (!ProcessorRuns(set))
        return false;
    Current() = set;
    return true;
}

// Chosen compares the environment variable with these exact, case-sensitive strings, so renaming
// one changes what users must set.
const char* InstructionSetName(INSTRUCTION_SET set)
{
    switch (set)
    {
    case INSTRUCTION_SET::SCALAR:
        return "scalar";
    case INSTRUCTION_SET::SSE2:
        return "sse2";
    case INSTRUCTION_SET::AVX2:
        return "avx2";
    case INSTRUCTION_SET::AVX512:
        return "avx512";
    }
    return "?";
}
