// The instruction set the vector code of the animation frame runs with: chosen once, at the first
// call, as the widest one the processor runs, or the one the environment variable
// ANIM_INSTRUCTION_SET names ("scalar", "sse2", "avx2", "avx512"; a name the processor cannot run, or does
// not know, leaves the widest). Tests force each set in turn, so every path runs at frame level.
#pragma once

#include <cstdint>

// In order of width; every x86-64 processor runs SSE2 (and the scalar code, which uses no vector
// instructions of its own).
enum class INSTRUCTION_SET : uint8_t
{
    SCALAR, // plain C++ loops over four floats
    SSE2,   // four floats, two doubles a register
    AVX2,   // eight floats, four doubles
    AVX512, // AVX-512F (with AVX2): sixteen floats
};

constexpr INSTRUCTION_SET kInstructionSets[] = {INSTRUCTION_SET::SCALAR, INSTRUCTION_SET::SSE2, INSTRUCTION_SET::AVX2,
                                                INSTRUCTION_SET::AVX512};

// True where the processor runs set.
bool ProcessorRuns(INSTRUCTION_SET set);
// The set in use (one load after the first call).
INSTRUCTION_SET CurrentInstructionSet();
// Uses set from now on; false, changing nothing, where the processor does not run it. For tests and
// measurements: not while frames run on other threads.
bool ForceInstructionSet(INSTRUCTION_SET set);
// "scalar", "sse2", "avx2" or "avx512".
const char* InstructionSetName(INSTRUCTION_SET set);
