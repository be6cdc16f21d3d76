// The batched sines and arc cosines: under every instruction set the exact value rounded to single
// precision, and bit for bit what the scalar lanes give, tails and library arguments included.
#include "math/batch_trig.h"
#include "support/per_instruction_set.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
float DoubleSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float DoubleAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Ends of both series' ranges and one float either side, zeros, tiny and denormal values, the
// infinities and not-a-numbers (one with a payload, one negative): each takes its own path.
std::vector<float> EdgeValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1e-30f,
                            -1e-7f,
                            1e-40f,
                            std::numeric_limits<float>::denorm_min(),
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN(),
                            FromBits(0x7fc01234u),
                            FromBits(0xffc00000u),
                            std::numeric_limits<float>::max(),
                            100.0f,
                            3.1f,
                            -2.5f};
    for (float end : {1.6f, -1.6f, 1.0f, -1.0f, 0.5f, -0.5f})
        for (float to : {-inf, inf})
            v.push_back(std::nextafter(end, to));
    for (float end : {1.6f, -1.6f, 1.0f, -1.0f, 0.5f, -0.5f})
        v.push_back(end);
    return v;
}
} // namespace

// Under every instruction set the processor runs, scalar included.
class BatchTrigPerSet : public PerInstructionSet
{
};

TEST_P(BatchTrigPerSet, EqualsTheExactValueRoundedToSinglePrecision)
{
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> angle(0.0f, 1.6f), cosine(-1.0f, 1.0f), near_one(0.99f, 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Edge values (ends of the ranges, tiny, outside them: the library path) then random ones; odd
    // counts so the tails run too.
    std::vector<float> s = {0.0f, -0.0f, 1e-30f, 1e-7f, 1.6f, std::nextafter(1.6f, 3.0f), 2.0f,
                            3.1f, -2.5f, 100.0f};
    std::vector<float> c = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, std::nextafter(0.5f, 1.0f), 0.99999994f, 1e-20f};
    for (int i = 0; i < 100001; ++i)
    {
        s.push_back(angle(rng));
        c.push_back(cosine(rng));
    }
    for (int i = 0; i < 20000; ++i) // the blends of nearby rotations
        c.push_back(near_one(rng));
    std::vector<float> out(s.size());
    SinBatch(s.data(), out.data(), s.size());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_TRUE(SameBits(out[i], DoubleSin(s[i]))) << s[i];
    out.resize(c.size());
    AcosBatch(c.data(), out.data(), c.size());
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_TRUE(SameBits(out[i], DoubleAcos(c[i]))) << c[i];
    // Outside the domain and not a number: what the library gives.
    EXPECT_TRUE(std::isnan(AcosRounded(1.5f)));
    EXPECT_TRUE(std::isnan(SinRounded(inf)));
    EXPECT_TRUE(std::isnan(SinRounded(std::numeric_limits<float>::quiet_NaN())));
}

// Every set against the scalar lanes, bit for bit: random arguments over and beyond both ranges,
// arbitrary bit patterns, and the edge values at every lane position; batches of every length up
// to 40 (all tails of every width), at unaligned starts, in place and one at a time.
TEST_P(BatchTrigPerSet, GivesTheBitsOfTheScalarLanes)
{
    std::mt19937 rng(2024u);
    std::uniform_real_distribution<float> wide(-4.0f, 4.0f), cosine(-1.2f, 1.2f);
    std::uniform_int_distribution<uint32_t> bits;
    std::vector<float> args;
    const std::vector<float> edges = EdgeValues();
    for (size_t shift = 0; shift < 16; ++shift) // each edge value in every lane of a block
        for (size_t i = 0; i < edges.size(); ++i)
            args.push_back(edges[(i + shift) % edges.size()]);
    for (int i = 0; i < 30001; ++i)
    {
        args.push_back(wide(rng));
        args.push_back(cosine(rng));
        if (i % 8 == 0)
            args.push_back(FromBits(bits(rng)));
    }
    ASSERT_NE(args.size() % 16, 0u);

    struct FUNCTION
    {
        const char* name;
        void (*batch)(const float*, float*, size_t);
        float (*one)(float);
    };
    const FUNCTION functions[] = {{"sin", SinBatch, SinRounded}, {"acos", AcosBatch, AcosRounded}};
    const auto run = [&args](const FUNCTION& f, INSTRUCTION_SET set)
    {
        EXPECT_TRUE(ForceInstructionSet(set));
        std::vector<float> out(args.size());
        f.batch(args.data(), out.data(), args.size());
        return out;
    };
    for (const FUNCTION& f : functions)
    {
        const std::vector<float> want = run(f, INSTRUCTION_SET::SCALAR);
        const std::vector<float> got = run(f, GetParam());
        for (size_t i = 0; i < args.size(); ++i)
            ASSERT_TRUE(SameBits(got[i], want[i])) << f.name << "(" << args[i] << ") at " << i;
        // Short batches from unaligned starts, in place: every tail length of every width.
        for (size_t n = 0; n <= 40; ++n)
        {
            const size_t start = 3 * n + 1;
            std::vector<float> part(args.begin() + start, args.begin() + start + n);
            f.batch(part.data(), part.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(SameBits(part[i], want[start + i])) << f.name << " batch of " << n << " at " << i;
        }
        for (size_t i = 0; i < 2000; ++i)
            ASSERT_TRUE(SameBits(f.one(args[i]), want[i])) << f.name << "(" << args[i] << ") alone";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, BatchTrigPerSet, ::testing::ValuesIn(kInstructionSets),
                         InstructionSetParamName);
