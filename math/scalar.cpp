// RandomRange on the standard generator, reduced to the 15-bit range the demo's draws assume.
#include "math/scalar.h"

#include <cstdlib>

float RandomRange(float a, float b)
{
    if (b == a)
        return a;
    const int r = std::rand() & 0x7FFF; // 0..32767 whatever RAND_MAX is
    return a + (b - a) * (static_cast<float>(r) / 32768.0f);
}
