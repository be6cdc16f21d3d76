// Named tolerances and comparison helpers for the math types.
#pragma once

#include "math/vector_math.h"

#include <gtest/gtest.h>

// The tolerances are absolute, so they suit values around 1. There neighbouring floats lie about
// 1.2e-7 apart and 1e-6 covers some eight steps; near 100 the spacing is already about 7.6e-6,
// wider than this tolerance.
constexpr float kTightTolerance = 1e-6f; // values a single operation rounds (exact inputs)
constexpr float kFloatTolerance = 1e-5f; // single-precision results of a few operations
constexpr float kChainTolerance = 1e-4f; // results of a chain of products, rotations or normalisations
constexpr float kLooseTolerance = 1e-3f; // results of iterative methods (Newton, integration, frames)

// Each argument is evaluated once, into a local copy, and the do/while makes the macro a single
// statement that fits an unbraced if. EXPECT rather than ASSERT reports every differing component,
// labelled by its letter.
#define EXPECT_VEC_NEAR(a, b, tol)                                                                           \
    do                                                                                                       \
    {                                                                                                        \
        const vec va_ = (a), vb_ = (b);                                                                      \
        EXPECT_NEAR(va_.x, vb_.x, tol) << "x";                                                               \
        EXPECT_NEAR(va_.y, vb_.y, tol) << "y";                                                               \
        EXPECT_NEAR(va_.z, vb_.z, tol) << "z";                                                               \
    } while (0)

// Compares component by component, so sign matters: (0, 0, 0, 1) and (0, 0, 0, -1) are the same
// rotation but differ by 2 in w and fail. Callers must bring both quaternions to the same sign
// first.
#define EXPECT_QUAT_NEAR(a, b, tol)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        const vec4 qa_ = (a), qb_ = (b);                                                                     \
        EXPECT_NEAR(qa_.x, qb_.x, tol) << "x";                                                               \
        EXPECT_NEAR(qa_.y, qb_.y, tol) << "y";                                                               \
        EXPECT_NEAR(qa_.z, qb_.z, tol) << "z";                                                               \
        EXPECT_NEAR(qa_.w, qb_.w, tol) << "w";                                                               \
    } while (0)
