// Sines and arc cosines of many single-precision arguments at once, for the slerps of a frame and
// of the mixers. Each result is the exact value rounded to single precision: evaluated in double
// precision with errors near 2^-51, so it equals std::sin / std::acos taken in double and rounded,
// apart from arguments whose value lies within that error of a rounding boundary. One series, the
// same operations in the same order on every instruction set (math/instruction_set.h), scalar
// included: every set gives the same bits. Pure functions, safe on any thread.
#pragma once

#include <cstddef>

// out[i] = sin(in[i]) for i < n, in radians; in and out may be the same array.
void SinBatch(const float* in, float* out, size_t n);
// out[i] = acos(in[i]) in radians, [0, pi], for i < n; in and out may be the same array.
void AcosBatch(const float* in, float* out, size_t n);

// One argument: the value SinBatch and AcosBatch give (the scalar slerps use them).
float SinRounded(float x);
float AcosRounded(float x);
