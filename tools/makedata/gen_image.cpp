// Pixel access of the generator's pictures.
#include "tools/makedata/gen_image.h"

namespace
{
uint8_t ToByte(float c)
{
    // Adding 0.5 makes the truncating cast round: 0.5 becomes 128.0 and is stored as 128. Clamping
    // comes first because casting an out-of-range float to uint8_t is undefined.
    const float s = c * 255.0f + 0.5f;
    return static_cast<uint8_t>(s <= 0.0f ? 0.0f : (s >= 255.0f ? 255.0f : s));
}
} // namespace

void GEN_IMAGE::Set(int x, int y, const vec& rgb)
{
    uint8_t* p = At(x, y);
    p[0] = ToByte(rgb.x);
    p[1] = ToByte(rgb.y);
    p[2] = ToByte(rgb.z);
}

vec GEN_IMAGE::Get(int x, int y) const
{
    const uint8_t* p = At(x, y);
    return vec(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
}
