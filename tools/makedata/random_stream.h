// CRandomStream: a small deterministic pseudo-random generator (xorshift64*) for the demo-data
// generator. Every generator seeds its own stream with a fixed number, so the data never change.
#pragma once

#include <cstdint>

class CRandomStream
{
public:
    explicit CRandomStream(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}

    // The next 32 random bits.
    uint32_t Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
    }

    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

    // Uniform in [a, b).
    float Range(float a, float b) { return a + (b - a) * Unit(); }

    // Uniform integer in [0, n); 0 when n <= 0.
    int Index(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint64_t state;
};
