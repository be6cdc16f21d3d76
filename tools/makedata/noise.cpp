// Lattice hashing, value noise and cellular noise with a period.
#include "tools/makedata/noise.h"

#include <cmath>

namespace
{
// Hashes integer lattice points to repeatable values and builds smooth, layered and cellular noise
// from them. Coordinates are wrapped to the period before hashing, so opposite edges of a tile
// read the same lattice points. TileNoise sums calls to ValueNoise, while CellNoise uses the hash
// for both point positions and cell values. Periods must be positive.
uint32_t Mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The % operator keeps the sign of i, so -1 with period 8 gives -1, which is then moved to 7.
int Wrap(int i, int period)
{
    const int m = i % period;
    return m < 0 ? m + period : m;
}

float Fade(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float LatticeValue(int x, int y, uint32_t seed)
{
    const uint32_t h =
        Mix(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Mix(static_cast<uint32_t>(y) + seed * 0x85EBCA77u));
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and never rounds up to 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, int period, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Fade(x - fx), ty = Fade(y - fy);
    const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const float a = LatticeValue(x0, y0, seed), b = LatticeValue(x1, y0, seed);
    const float c = LatticeValue(x0, y1, seed), d = LatticeValue(x1, y1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float TileNoise(float u, float v, int basePeriod, int octaves, uint32_t seed)
{
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o)
    {
        sum += amplitude * ValueNoise(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                      seed + static_cast<uint32_t>(o) * 1013u);
        total += amplitude;
        amplitude *= 0.5f;
        // The period doubles together with the frequency, so each octave still fits the tile a
        // whole number of times and stays seamless.
        period *= 2;
    }
    return sum / total;
}

CELL_SAMPLE CellNoise(float x, float y, int period, uint32_t seed)
{
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    CELL_SAMPLE out;
    out.nearest = 1e9f;
    out.second = 1e9f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int cx = ix + dx, cy = iy + dy;
            const int wx = Wrap(cx, period), wy = Wrap(cy, period);
            // The position uses the unwrapped cell so that distances stay right across the tile
            // edge, while the hash uses the wrapped one so that the pattern repeats.
            const float px = static_cast<float>(cx) + 0.15f + 0.7f * LatticeValue(wx, wy, seed);
            const float py = static_cast<float>(cy) + 0.15f + 0.7f * LatticeValue(wx, wy, seed + 77u);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < out.nearest)
            {
                out.second = out.nearest;
                out.nearest = d;
                out.value = LatticeValue(wx, wy, seed + 313u);
            }
            else if (d < out.second)
                out.second = d;
        }
    return out;
}
