// The box filter and the chain of levels.
#include "render/mip_chain.h"

#include <algorithm>

// Shrinks an 8-bit image step by step in main memory. BuildMipChain first computes the size and
// offset of every level, then calls HalveImage once per level, reading the level just written, so
// levels must be filled from largest to smallest.
void HalveImage(const unsigned char* source, int width, int height, int channels, unsigned char* target)
{
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const int dx = width > 1 ? channels : 0; // the second pixel of a pair, or the same one
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* row0 = source + static_cast<size_t>(2 * y) * rowBytes;
        const unsigned char* row1 = height > 1 ? row0 + rowBytes : row0;
        unsigned char* out = target + static_cast<size_t>(y) * w * channels;
        for (int x = 0; x < w; ++x)
        {
            const size_t s = static_cast<size_t>(2 * x) * channels;
            for (int c = 0; c < channels; ++c)
            {
                // Rounding happens twice, so the order matters: rows (0, 1) and (0, 0) give 1 and
                // 0, then 1, where a single mean of all four would give 0.
                const unsigned bottom = (row0[s + c] + row0[s + dx + c] + 1u) / 2u;
                const unsigned top = (row1[s + c] + row1[s + dx + c] + 1u) / 2u;
                out[static_cast<size_t>(x) * channels + c] =
                    static_cast<unsigned char>((bottom + top + 1u) / 2u);
            }
        }
    }
}

void BuildMipChain(const unsigned char* pixels, int width, int height, int channels, MIP_CHAIN& chain)
{
    chain.levels.clear();
    size_t total = 0;
    for (int w = width, h = height; w > 1 || h > 1;)
    {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        chain.levels.push_back({w, h, total});
        total += static_cast<size_t>(w) * h * channels;
    }
    // Sized once, before any pointer into it is taken, because source stays inside this storage
    // while the next level is written. A 5 x 3 image with 4 channels gets 2 x 1 at offset 0 and 1
    // x 1 at offset 8, 12 bytes in all.
    chain.pixels.resize(total);
    const unsigned char* source = pixels;
    int w = width, h = height;
    for (const MIP_LEVEL& level : chain.levels)
    {
        unsigned char* target = chain.pixels.data() + level.offset;
        HalveImage(source, w, h, channels, target);
        source = target;
        w = level.width;
        h = level.height;
    }
}
