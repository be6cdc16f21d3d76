// The lane sets of math/lanes.h against plain scalar arithmetic: every function of every set the
// processor runs, over random values and edge values (not-a-numbers in comparisons and selections,
// signed zeros, infinities, denormals, rounding ties), element for element and bit for bit.
#include "math/lanes.h"
#include "support/per_instruction_set.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <utility>

namespace
{
// Divisible by 4, 8 and 16, so the register loops end exactly at kCount at each of these widths
// and need no tail handling.
constexpr int kCount = 320; // floats an input holds: a multiple of 16
constexpr int kQuads = kCount / 4;

// Gather's indices: a permutation of the inputs' places, repeats included.
struct GATHER_INDEX
{
    // 37 and 320 have no common factor, so the remainders alone are a permutation; halving at
    // every fifth k brings in the repeats. For example k = 5 gives 196 / 2 = 98, and k = 11 gives
    // 98 too. Each index stays below kCount.
    uint16_t i[kCount];
    constexpr GATHER_INDEX() : i()
    {
        for (int k = 0; k < kCount; ++k)
            i[k] = static_cast<uint16_t>((k * 37 + 11) % kCount / (k % 5 == 0 ? 2 : 1));
    }
};
constexpr GATHER_INDEX kGatherIndices;
const uint16_t* const kGatherIndex = kGatherIndices.i;

struct INPUTS
{
    float a[kCount], b[kCount], c[kCount], d[kCount];
};

// The outputs, kCount floats each (places a function does not write stay 0 on both sides). Rows
// before kArithmeticRows are rounded arithmetic, compared as values (which not-a-number an
// operation on two of them gives may depend on the operand order the compiler picks); the rest
// move or select bits and must match bit for bit.
enum ROW : int
{
    ADD,
    SUB,
    MUL,
    DIV,
    SQRT,
    ABS,
    MUL_ADD, // a * b + c: two roundings, never fused
    ADD_D,
    SUB_D,
    MUL_D,
    DIV_D,
    SQRT_D,
    ABS_D,
    MUL_ADD_D,
    PRECISION,          // a (1 + 2^-30) - a in double: zero unless the lanes hold doubles
    TO_FLOATS_ROUNDING, // a + b * 2^-26 in double, rounded to float (ties included)
    SELECT_D,           // a < b ? a : c in double (the conversions may quiet a signalling NaN)
    kArithmeticRows,
    // The marker before it already used up a value, so the first row of the next group is set
    // equal to it. That keeps the row numbers dense, as the loops over rows and kRowNames need.
    LESS = kArithmeticRows,
    GREATER,
    LESS_EQ,
    GREATER_EQ,
    EQUAL,
    NEGATIVE,
    AND,
    AND_NOT,
    SELECT,
    LESS_D,
    GREATER_D,
    EQUAL_D,
    kElementwiseRows,
    SET1 = kElementwiseRows,
    ALL_ORDERED,
    BITS,
    FROM_BITS,
    GATHER,
    LOAD_STORE_Q,
    SET_Q_JOIN,
    BROADCAST,
    LOAD_QUADS,
    STORE_QUADS,
    SPLAT0,
    // SplatInQuad, ColumnOf and Transpose4 take four consecutive rows each, addressed as the first
    // row plus k; the enum names only the first of the four.
    COLUMN0 = SPLAT0 + 4,
    TRANSPOSE0 = COLUMN0 + 4,
    kRows = TRANSPOSE0 + 4
};

// Indexed by ROW, so the order must follow the enum. The assertion below checks only the count:
// two swapped names would still compile and would mislabel a failure.
const char* const kRowNames[] = {"Add",
                                 "Sub",
                                 "Mul",
                                 "Div",
                                 "Sqrt",
                                 "Abs",
                                 "Mul+Add",
                                 "AddD",
                                 "SubD",
                                 "MulD",
                                 "DivD",
                                 "SqrtD",
                                 "AbsD",
                                 "MulD+AddD",
                                 "precision",
                                 "ToFloats",
                                 "SelectD",
                                 "Less",
                                 "Greater",
                                 "LessEq",
                                 "GreaterEq",
                                 "Equal",
                                 "Negative",
                                 "And",
                                 "AndNot",
                                 "Select",
                                 "LessD",
                                 "GreaterD",
                                 "EqualD",
                                 "Set1",
                                 "All(LessEq(x, x))",
                                 "Bits(Less)",
                                 "Select(FromBits)",
                                 "Gather",
                                 "LoadQ/JoinQuads",
                                 "SetQ/JoinQuads",
                                 "Broadcast",
                                 "LoadQuads",
                                 "StoreQuads",
                                 "SplatInQuad<0>",
                                 "SplatInQuad<1>",
                                 "SplatInQuad<2>",
                                 "SplatInQuad<3>",
                                 "ColumnOf<0>",
                                 "ColumnOf<1>",
                                 "ColumnOf<2>",
                                 "ColumnOf<3>",
                                 "Transpose4 a",
                                 "Transpose4 b",
                                 "Transpose4 c",
                                 "Transpose4 d"};
static_assert(sizeof kRowNames / sizeof kRowNames[0] == kRows, "a name for every row");

struct RESULTS
{
    // The number of floats in a register of the set that ran. The rows that work by register
    // depend on it, so the test checks it before it compares any row.
    int width;
    float row[kRows][kCount];
};

// Quad q of LoadQuads' result comes from quad Scattered(q) of its input, and StoreQuads writes
// quad q to quad Scattered(q): a permutation of the quads (7 and kQuads have no common factor).
int Scattered(int quad)
{
    // With 80 quads, quad 0 maps to 3, quad 1 to 10 and quad 11 to 80 % 80 = 0. Because no two
    // quads share a target, StoreQuads fills its whole row and no write hides another.
    return (7 * quad + 3) % kQuads;
}

constexpr double kTieScale = 0x1p-26; // b * 2^-26 lands half a float step from a for a = 1, b = 4
// Exact in a double but rounded to 1 in a float. For a = 1 the PRECISION row is therefore 2^-30 in
// double lanes and 0 in float lanes.
constexpr double kOneAndABit = 1.0 + 0x1p-30;

// ---- the lanes ----------------------------------------------------------------------------------
template <typename L> ANIM_LANES_INLINE typename L::F FromMask(typename L::M m)
{
    // A mask cannot be compared as a row of floats, so its lanes become 1 or 0, the same values
    // that Flag gives on the plain side.
    return L::Select(m, L::Set1(1.0f), L::Set1(0.0f));
}

template <typename L> ANIM_LANES_INLINE typename L::D FromMaskD(typename L::MD m)
{
    return L::SelectD(m, L::Set1D(1.0), L::Set1D(0.0));
}

template <typename L>
ANIM_LANES_INLINE typename L::D DoubleRow(int row, typename L::D a, typename L::D b, typename L::D c)
{
    // The default takes whatever row is left as SELECT_D. A new double row needs its own case both
    // here and in PlainDouble; without them both sides would compute the selection and agree
    // without testing the new function.
    switch (row)
    {
    case ADD_D:
        return L::AddD(a, b);
    case SUB_D:
        return L::SubD(a, b);
    case MUL_D:
        return L::MulD(a, b);
    case DIV_D:
        return L::DivD(a, b);
    case SQRT_D:
        return L::SqrtD(a);
    case ABS_D:
        return L::AbsD(a);
    case MUL_ADD_D:
        return L::AddD(L::MulD(a, b), c);
    case PRECISION:
        return L::SubD(L::MulD(a, L::Set1D(kOneAndABit)), a);
    case TO_FLOATS_ROUNDING:
        // For a = 1 and b = 4 the sum is 1 + 2^-24, halfway between two floats, and ToFloats must
        // round it to the even one, 1. For a = 1 + 2^-23 the tie goes up to 1 + 2^-22.
        return L::AddD(a, L::MulD(b, L::Set1D(kTieScale)));
    case LESS_D:
        return FromMaskD<L>(L::LessD(a, b));
    case GREATER_D:
        return FromMaskD<L>(L::GreaterD(a, b));
    case EQUAL_D:
        return FromMaskD<L>(L::EqualD(a, b));
    default: // SELECT_D
        return L::SelectD(L::LessD(a, b), a, c);
    }
}

template <typename L>
ANIM_LANES_INLINE typename L::F ElementwiseRow(int row, typename L::F a, typename L::F b, typename L::F c)
{
    switch (row)
    {
    case ADD:
        return L::Add(a, b);
    case SUB:
        return L::Sub(a, b);
    case MUL:
        return L::Mul(a, b);
    case DIV:
        return L::Div(a, b);
    case SQRT:
        return L::Sqrt(a);
    case ABS:
        return L::Abs(a);
    case MUL_ADD:
        return L::Add(L::Mul(a, b), c);
    case LESS:
        return FromMask<L>(L::Less(a, b));
    case GREATER:
        return FromMask<L>(L::Greater(a, b));
    case LESS_EQ:
        return FromMask<L>(L::LessEq(a, b));
    case GREATER_EQ:
        return FromMask<L>(L::GreaterEq(a, b));
    case EQUAL:
        return FromMask<L>(L::Equal(a, b));
    case NEGATIVE:
        return FromMask<L>(L::Negative(a));
    case AND:
        return FromMask<L>(L::And(L::Less(a, b), L::Less(b, c)));
    case AND_NOT:
        // The first mask is the one negated, as in PlainElementwise. With a not-a-number in a,
        // Less(a, b) is clear, so the result is simply b < c.
        return FromMask<L>(L::AndNot(L::Less(a, b), L::Less(b, c)));
    case SELECT:
        return L::Select(L::Less(a, b), a, c);
    default: // the double rows, half the lanes at a time
    {
        typename L::D a0, a1, b0, b1, c0, c1;
        L::ToDoubles(a, a0, a1);
        L::ToDoubles(b, b0, b1);
        L::ToDoubles(c, c0, c1);
        return L::ToFloats(DoubleRow<L>(row, a0, b0, c0), DoubleRow<L>(row, a1, b1, c1));
    }
    }
}

// k is a template argument of SplatInQuad and ColumnOf, so a run-time loop cannot supply it; the
// fold expressions expand the calls for k = 0 to 3 instead.
template <typename L, int... k>
ANIM_LANES_INLINE void SplatsAndColumns(std::integer_sequence<int, k...>, const INPUTS& in, RESULTS& out,
                                        int o)
{
    const typename L::F a = L::Load(in.a + o);
    (L::Store(out.row[SPLAT0 + k] + o, L::template SplatInQuad<k>(a)), ...);
    // A matrix takes 16 floats, so the column rows are written only at the start of each one. When
    // a register is narrower than 16, the other places keep their 0, and ComputePlain leaves out
    // the same places.
    if (o % 16 != 0)
        return;
    // The 4x4 matrix at d + o, its columns in order, 16 / kWidth registers.
    typename L::F regs[16 / L::kWidth];
    for (int r = 0; r < 16 / L::kWidth; ++r)
        regs[r] = L::Load(in.d + o + r * L::kWidth);
    (L::Store(out.row[COLUMN0 + k] + o, L::template ColumnOf<k>(regs)), ...);
}

// The quad functions on the kWidth floats at o.
template <typename L> ANIM_LANES_INLINE void QuadRows(const INPUTS& in, RESULTS& out, int o)
{
    constexpr int kQuadsPerF = L::kWidth / 4;
    // Sized for the widest register, 16 floats or four quads. Only the first kQuadsPerF entries
    // are filled; the rest stay zero or null.
    typename L::Q joined[4] = {}, loaded[4] = {};
    const float* sources[4] = {};
    float* targets[4] = {};
    for (int j = 0; j < kQuadsPerF; ++j)
    {
        const int q = o / 4 + j;
        loaded[j] = L::LoadQ(in.d + 4 * q);
        // The arguments go in backwards so that this row differs from a plain load: SetQ's first
        // argument is expected in element 0, so the floats c0, c1, c2, c3 come out as c3, c2, c1,
        // c0.
        joined[j] = L::SetQ(in.c[4 * q + 3], in.c[4 * q + 2], in.c[4 * q + 1], in.c[4 * q]);
        sources[j] = in.a + 4 * Scattered(q);
        targets[j] = out.row[STORE_QUADS] + 4 * Scattered(q);
    }
    L::Store(out.row[LOAD_STORE_Q] + o, L::JoinQuads(loaded));
    L::Store(out.row[SET_Q_JOIN] + o, L::JoinQuads(joined));
    L::Store(out.row[BROADCAST] + o, L::Broadcast(L::LoadQ(in.b + o)));
    L::Store(out.row[LOAD_QUADS] + o, L::LoadQuads(sources));
    // The targets lie anywhere in the row, not just at o, so the STORE_QUADS row is complete only
    // once ComputeLanes has gone through all the offsets.
    L::StoreQuads(L::Load(in.b + o), targets);
    SplatsAndColumns<L>(std::make_integer_sequence<int, 4>(), in, out, o);

    typename L::F t[4] = {L::Load(in.a + o), L::Load(in.b + o), L::Load(in.c + o), L::Load(in.d + o)};
    // Works in place and on each quad separately: afterwards t[r] holds, in each quad, element r
    // of that quad from a, b, c and d in turn.
    L::Transpose4(t[0], t[1], t[2], t[3]);
    for (int r = 0; r < 4; ++r)
        L::Store(out.row[TRANSPOSE0 + r] + o, t[r]);
}

// Bundles the input and the output because the dispatched function takes a single argument. Both
// objects must outlive the call.
struct LANES_JOB
{
    const INPUTS* in; // not owned
    RESULTS* out;     // not owned
};

template <typename L> ANIM_LANES_INLINE void ComputeLanes(const LANES_JOB& job)
{
    const INPUTS& in = *job.in;
    RESULTS& out = *job.out;
    out.width = L::kWidth;
    for (int o = 0; o < kCount; o += L::kWidth)
    {
        const typename L::F a = L::Load(in.a + o), b = L::Load(in.b + o), c = L::Load(in.c + o);
        for (int row = 0; row < kElementwiseRows; ++row)
            L::Store(out.row[row] + o, ElementwiseRow<L>(row, a, b, c));
        L::Store(out.row[SET1] + o, L::Set1(in.a[o]));
        // A not-a-number is not even less than or equal to itself, so one such lane makes All
        // false. There is one answer per register, stored at the register's number; the places
        // after the last register stay 0.
        out.row[ALL_ORDERED][o / L::kWidth] = L::All(L::LessEq(a, a)) ? 1.0f : 0.0f;
        // One bit per lane, lane 0 lowest. Even 16 lanes give at most 65535, which a float holds
        // exactly.
        out.row[BITS][o / L::kWidth] = static_cast<float>(L::Bits(L::Less(a, b)));
        // The product wraps modulo 2^32 and gives each offset its own mix of lanes. At o = 0 the
        // pattern is 0 and all lanes come from b; at o = 4 its low four bits are 1101, so with
        // four lanes only lane 1 comes from b. The pattern also has bits above the lane count,
        // which must have no effect.
        L::Store(out.row[FROM_BITS] + o, L::Select(L::FromBits(static_cast<uint32_t>(o * 2654435761u >> 7)), a, b));
        L::Store(out.row[GATHER] + o, L::Gather(in.a, kGatherIndex + o));
        QuadRows<L>(in, out, o);
    }
}

ANIM_LANES_DISPATCH(Compute, const LANES_JOB&)

// ---- the plain computation ----------------------------------------------------------------------
float Flag(bool b)
{
    return b ? 1.0f : 0.0f;
}

// The arguments arrive widened from float, the arithmetic runs in double, and the only narrowing
// is the cast at the end, just as the lanes narrow once in ToFloats.
float PlainDouble(int row, double a, double b, double c)
{
    switch (row)
    {
    case ADD_D:
        return static_cast<float>(a + b);
    case SUB_D:
        return static_cast<float>(a - b);
    case MUL_D:
        return static_cast<float>(a * b);
    case DIV_D:
        return static_cast<float>(a / b);
    case SQRT_D:
        return static_cast<float>(std::sqrt(a));
    case ABS_D:
        return static_cast<float>(std::fabs(a));
    case MUL_ADD_D:
        return static_cast<float>(a * b + c);
    case PRECISION:
        return static_cast<float>(a * kOneAndABit - a);
    case TO_FLOATS_ROUNDING:
        return static_cast<float>(a + b * kTieScale);
    case LESS_D:
        return Flag(a < b);
    case GREATER_D:
        return Flag(a > b);
    case EQUAL_D:
        return Flag(a == b);
    default: // SELECT_D
        return static_cast<float>(a < b ? a : c);
    }
}

float PlainElementwise(int row, float a, float b, float c)
{
    switch (row)
    {
    case ADD:
        return a + b;
    case SUB:
        return a - b;
    case MUL:
        return a * b;
    case DIV:
        return a / b;
    case SQRT:
        return std::sqrt(a);
    case ABS:
        return std::fabs(a);
    case MUL_ADD:
        // The row expects the product to be rounded before the sum, so the build must not contract
        // this expression into a fused multiply-add.
        return a * b + c;
    case LESS:
        return Flag(a < b);
    case GREATER:
        return Flag(a > b);
    case LESS_EQ:
        return Flag(a <= b);
    case GREATER_EQ:
        return Flag(a >= b);
    case EQUAL:
        return Flag(a == b);
    case NEGATIVE:
        // Reads the sign bit rather than comparing with 0, so -0 and a not-a-number with its sign
        // set count as negative, where a < 0 would be false for both.
        return Flag(std::signbit(a));
    case AND:
        return Flag(a < b && b < c);
    case AND_NOT:
        return Flag(!(a < b) && b < c);
    case SELECT:
        return a < b ? a : c;
    default:
        return PlainDouble(row, a, b, c);
    }
}

// The elementwise and single-quad rows do not depend on width; Set1, Broadcast, the columns and
// the rows computed by chunk do.
void ComputePlain(const INPUTS& in, int width, RESULTS& out)
{
    out.width = width;
    const float* const inputs[4] = {in.a, in.b, in.c, in.d};
    for (int i = 0; i < kCount; ++i)
    {
        // For i = 22 at width 8: start is 16, quad 5, e 2 and quad_start 20. Broadcast then
        // expects b[18], and LoadQuads expects a[154], since Scattered(5) is 38.
        const int start = i - i % width, quad = i / 4, e = i % 4, quad_start = i - e;
        for (int row = 0; row < kElementwiseRows; ++row)
            out.row[row][i] = PlainElementwise(row, in.a[i], in.b[i], in.c[i]);
        out.row[SET1][i] = in.a[start];
        out.row[LOAD_STORE_Q][i] = in.d[i];
        out.row[SET_Q_JOIN][i] = in.c[quad_start + 3 - e];
        out.row[BROADCAST][i] = in.b[start + e];
        out.row[LOAD_QUADS][i] = in.a[4 * Scattered(quad) + e];
        // Indexed by target instead of by i: this mirrors a scattered write, whereas LoadQuads
        // above is a scattered read.
        out.row[STORE_QUADS][4 * Scattered(quad) + e] = in.b[i];
        for (int k = 0; k < 4; ++k)
        {
            out.row[SPLAT0 + k][i] = in.a[quad_start + k];
            out.row[TRANSPOSE0 + k][i] = inputs[e][quad_start + k];
            // ColumnOf repeats column k across one register, so only the first width places of
            // each matrix are expected. For i = 22 the matrix starts at 16; place 6 is filled at
            // width 8 but stays 0 at width 4.
            const int matrix = i - i % 16;
            if (i - matrix < width)
                out.row[COLUMN0 + k][i] = in.d[matrix + 4 * k + e];
        }
    }
    for (int chunk = 0; chunk < kCount / width; ++chunk)
    {
        bool ordered = true;
        for (int i = chunk * width; i < (chunk + 1) * width; ++i)
            ordered = ordered && !std::isnan(in.a[i]);
        out.row[ALL_ORDERED][chunk] = Flag(ordered);
        uint32_t bits = 0;
        for (int i = chunk * width; i < (chunk + 1) * width; ++i)
            bits |= in.a[i] < in.b[i] ? 1u << (i - chunk * width) : 0u;
        out.row[BITS][chunk] = static_cast<float>(bits);
        // Must stay the same formula as in ComputeLanes, computed from the offset of the
        // register's first float, or the two sides select by different patterns.
        const uint32_t pattern = static_cast<uint32_t>(chunk * width) * 2654435761u >> 7;
        for (int i = chunk * width; i < (chunk + 1) * width; ++i)
            out.row[FROM_BITS][i] = (pattern >> (i - chunk * width) & 1u) != 0 ? in.a[i] : in.b[i];
        for (int i = chunk * width; i < (chunk + 1) * width; ++i)
            out.row[GATHER][i] = in.a[kGatherIndex[i]];
    }
}

// ---- inputs -------------------------------------------------------------------------------------
float FromBits(uint32_t bits)
{
    // Copying the bytes keeps the exact pattern, payload included, and avoids reading an integer
    // through a float pointer, which the language leaves undefined.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}


bool SameValue(float a, float b)
{
    // Any two not-a-numbers match, whatever their sign or payload. Everything else goes by bits,
    // so 0 and -0 still count as different.
    return (std::isnan(a) && std::isnan(b)) || SameBits(a, b);
}

// Zeros of both signs, ones, infinities, not-a-numbers (quiet, with a payload, negative), the
// denormal and normal extremes, and the pairs (1, 4) and (1 + 2^-23, 4) whose sums a + b 2^-26 are
// ties between two floats.
const float kEdges[] = {0.0f,
                        -0.0f,
                        1.0f,
                        -1.0f,
                        0.5f,
                        3.0f,
                        4.0f,
                        1.0f + 0x1p-23f,
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(),
                        FromBits(0x7fc01234u),
                        FromBits(0xffc00000u),
                        std::numeric_limits<float>::denorm_min(),
                        -std::numeric_limits<float>::min(),
                        std::numeric_limits<float>::max(),
                        -std::numeric_limits<float>::max()};
// 17 values make 289 pairs, which leaves 31 of the 320 places with random values in round 0.
constexpr int kEdgeCount = static_cast<int>(sizeof kEdges / sizeof kEdges[0]);
static_assert(kEdgeCount * kEdgeCount <= kCount, "every pair of edge values fits in one round");

// Round 0: every pair of edge values in (a, b), edge values in c, random values after them; later
// rounds: random values of modest size and random bit patterns (any exponent, some not-a-numbers).
void FillInputs(int round, std::mt19937& rng, INPUTS& in)
{
    std::uniform_real_distribution<float> modest(-10.0f, 10.0f);
    std::uniform_int_distribution<uint32_t> bits;
    float* const arrays[4] = {in.a, in.b, in.c, in.d};
    // Random bit patterns appear only in odd rounds, at every third place and at the same places
    // in all four arrays; even rounds hold modest values alone.
    for (float* array : arrays)
        for (int i = 0; i < kCount; ++i)
            array[i] = i % 3 == 0 && round % 2 == 1 ? FromBits(bits(rng)) : modest(rng);
    // The edge values overwrite the random fill, so d and the places after the last pair keep
    // their random values.
    if (round != 0)
        return;
    for (int i = 0; i < kEdgeCount * kEdgeCount; ++i)
    {
        in.a[i] = kEdges[i / kEdgeCount];
        in.b[i] = kEdges[i % kEdgeCount];
        // As 2 and 17 have no common factor, each edge value of a meets each edge value in c as b
        // runs through its 17. For i = 18, a and b are both entry 1 and c is entry (1 + 36) % 17 =
        // 3.
        in.c[i] = kEdges[(i / kEdgeCount + 2 * i) % kEdgeCount];
    }
}

int ExpectedWidth(INSTRUCTION_SET set)
{
    switch (set)
    {
    case INSTRUCTION_SET::SCALAR:
    // The scalar set also works on four floats at a time, since the quad functions need at least
    // one whole quad in a register.
    case INSTRUCTION_SET::SSE2:
        return 4;
    case INSTRUCTION_SET::AVX2:
        return 8;
    case INSTRUCTION_SET::AVX512:
        return 16;
    }
    // Reached only by a set without a case above. A new set needs its width here before it is
    // tested, because ComputePlain divides by it.
    return 0;
}
} // namespace

class LanesPerSet : public PerInstructionSet
{
};

TEST_P(LanesPerSet, EveryFunctionEqualsThePlainComputation)
{
    const int width = ExpectedWidth(GetParam());
    // A fixed seed, so each set gets the same inputs and a failing round can be repeated.
    std::mt19937 rng(7u);
    const auto in = std::make_unique<INPUTS>();
    for (int round = 0; round < 40; ++round)
    {
        FillInputs(round, rng, *in);
        // make_unique zeroes both results, and they are new in each round. The comparison relies
        // on this, as it covers the places that neither side writes.
        const auto got = std::make_unique<RESULTS>(), want = std::make_unique<RESULTS>();
        Compute(LANES_JOB{in.get(), got.get()});
        ComputePlain(*in, width, *want);
        ASSERT_EQ(got->width, width);
        for (int row = 0; row < kRows; ++row)
            for (int i = 0; i < kCount; ++i)
            {
                const float g = got->row[row][i], w = want->row[row][i];
                // Stops at the first difference. For All and Bits, i is a register's number, and
                // for the rows that move floats around, the result at i may come from another
                // place, so the a, b and c printed are not always the operands.
                ASSERT_TRUE(row < kArithmeticRows ? SameValue(g, w) : SameBits(g, w))
                    << kRowNames[row] << " at " << i << " (round " << round << "): " << g << ", want " << w
                    << "; a " << in->a[i] << ", b " << in->b[i] << ", c " << in->c[i];
            }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, LanesPerSet, ::testing::ValuesIn(kInstructionSets),
                         InstructionSetParamName);
