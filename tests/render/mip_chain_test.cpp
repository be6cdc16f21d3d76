// The CPU mipmap chain: every level against a plain reference box filter (the 2 x 2 source pixels,
// each row's pair averaged and rounded half up, then the two rows; a side of 1 pairing its pixel with
// itself), level sizes down to 1 x 1, and odd sides dropping their last row or column.
#include "render/mip_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
std::vector<unsigned char> Pattern(int w, int h, int channels, unsigned seed)
{
    std::vector<unsigned char> p(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < p.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<unsigned char>(seed >> 24);
    }
    return p;
}

// The reference: each target value computed on its own from the four source values, in floating point.
std::vector<unsigned char> ReferenceHalf(const std::vector<unsigned char>& src, int w, int h, int channels)
{
    const int tw = std::max(1, w / 2), th = std::max(1, h / 2);
    std::vector<unsigned char> out(static_cast<size_t>(tw) * th * channels);
    const auto at = [&](int x, int y, int c)
    { return src[(static_cast<size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * channels + c]; };
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const auto rounded = [](double a, double b) { return std::floor((a + b) / 2.0 + 0.5); };
                const double bottom = rounded(at(2 * x, 2 * y, c), at(2 * x + 1, 2 * y, c));
                const double top = rounded(at(2 * x, 2 * y + 1, c), at(2 * x + 1, 2 * y + 1, c));
                out[(static_cast<size_t>(y) * tw + x) * channels + c] =
                    static_cast<unsigned char>(rounded(bottom, top));
            }
    return out;
}
} // namespace

TEST(MipChain, EveryLevelIsTheBoxFilterOfTheOneAbove)
{
    const struct
    {
        int w, h, channels;
        int levels; // below level 0
    } cases[] = {
        {1, 1, 3, 0}, {2, 2, 3, 1}, {8, 8, 3, 3}, {16, 4, 4, 4}, {4, 32, 3, 5},
        {1, 8, 4, 3}, {8, 1, 3, 3}, {5, 3, 3, 2}, {7, 7, 4, 2},  {64, 64, 4, 6},
    };
    for (const auto& c : cases)
    {
        const std::vector<unsigned char> image = Pattern(c.w, c.h, c.channels, 7u * c.w + c.h);
        MIP_CHAIN chain;
        BuildMipChain(image.data(), c.w, c.h, c.channels, chain);
        ASSERT_EQ(chain.levels.size(), static_cast<size_t>(c.levels)) << c.w << "x" << c.h;
        std::vector<unsigned char> above = image;
        int w = c.w, h = c.h;
        size_t offset = 0;
        for (const MIP_LEVEL& level : chain.levels)
        {
            const std::vector<unsigned char> expected = ReferenceHalf(above, w, h, c.channels);
            ASSERT_EQ(level.width, std::max(1, w / 2)) << c.w << "x" << c.h;
            ASSERT_EQ(level.height, std::max(1, h / 2)) << c.w << "x" << c.h;
            ASSERT_EQ(level.offset, offset);
            const std::vector<unsigned char> got(chain.pixels.begin() + static_cast<long>(level.offset),
                                                 chain.pixels.begin() +
                                                     static_cast<long>(level.offset + expected.size()));
            EXPECT_EQ(got, expected) << c.w << "x" << c.h << " level " << level.width << "x" << level.height;
            offset += expected.size();
            above = expected;
            w = level.width;
            h = level.height;
        }
        EXPECT_EQ(chain.pixels.size(), offset) << "the levels fill the buffer exactly";
        if (!chain.levels.empty())
        {
            EXPECT_EQ(chain.levels.back().width, 1);
            EXPECT_EQ(chain.levels.back().height, 1);
        }
    }
}

TEST(MipChain, RowsRoundFirstThenTheirMean)
{
    // Channel 0: rows (1, 2) -> 2 and (2, 2) -> 2: 2 (a plain mean of 1.75 would give 2 as well).
    // Channel 1: rows (0, 1) -> 1 and (0, 0) -> 0: 0.5 rounds up to 1.
    // Channel 2: rows (10, 11) -> 11 and (10, 10) -> 10: 11, where the plain mean 10.25 gives 10.
    const unsigned char image[] = {1, 0, 10, 2, 1, 11, 2, 0, 10, 2, 0, 10}; // 2 x 2, 3 channels
    unsigned char out[3] = {};
    HalveImage(image, 2, 2, 3, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 11);
}
