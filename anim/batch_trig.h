// Sines and arc cosines of many single-precision arguments at once, for the slerps of a frame.
// Each result is the exact value rounded to single precision, the rounding described for the math
// functions: evaluated in double precision (SSE2, two lanes at a time) with errors near 2^-51, so it
// equals std::sin / std::acos taken in double and rounded, apart from arguments whose value lies
// within that error of a rounding boundary. Pure functions, safe on any thread.
#pragma once

#include <cstddef>

// out[i] = sin(in[i]) for i < n; in and out may be the same array.
void SinBatch(const float* in, float* out, size_t n);
// out[i] = acos(in[i]) for i < n; in and out may be the same array.
void AcosBatch(const float* in, float* out, size_t n);

// Four lanes at a time where the instruction set in use (math/instruction_set.h) is AVX2 or wider,
// else two with SSE2. Both meet the rounding above; the four-lane sine fuses its multiply-adds, so
// the two may differ on the rare arguments within the series' error of a rounding boundary.

// One argument: the value SinBatch and AcosBatch give (the scalar paths use them).
float SinRounded(float x);
float AcosRounded(float x);
