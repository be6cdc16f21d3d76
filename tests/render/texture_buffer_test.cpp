// The buffer-texture format table: accepted formats keep their texel size, others become GL_R32F.
#include "render/texture_buffer.h"

#include <gtest/gtest.h>

// Runs without a GL context, as ResolveTextureBufferFormat only maps one enum to a format and a
// size. The sizes are bytes per texel, channel count times channel width: GL_RGBA16I has 4
// channels of 2 bytes, so 8. A second test feeds the same function formats outside the table.
TEST(TextureBufferFormat, ListedFormatsKeepTheirElementSize)
{
    const struct
    {
        GLenum format;
        int size;
    } rows[] = {
        {GL_R8, 1},       {GL_R8I, 1},       {GL_R8UI, 1},    {GL_R16, 2},      {GL_R16F, 2},
        {GL_R16I, 2},     {GL_R16UI, 2},     {GL_R32F, 4},    {GL_RGBA8, 4},    {GL_RGBA8I, 4},
        {GL_RGBA8UI, 4},  {GL_RGBA16, 8},    {GL_RGBA16I, 8}, {GL_RGBA16UI, 8}, {GL_RGBA32F, 16},
        {GL_RGBA32I, 16}, {GL_RGBA32UI, 16},
    };
    for (const auto& r : rows)
    {
        const TEXTURE_BUFFER_FORMAT f = ResolveTextureBufferFormat(r.format);
        EXPECT_EQ(f.format, r.format) << std::hex << r.format;
        EXPECT_EQ(f.elementSize, r.size) << std::hex << r.format;
    }
}

TEST(TextureBufferFormat, UnlistedFormatsBecomeR32F)
{
    // GL_R32I is 4 bytes wide like the fallback, so only the format check tells them apart; 0 is
    // no format at all.
    for (GLenum requested :
         {GLenum(GL_R32I), GLenum(GL_RGBA16F), GLenum(GL_RGB32F), GLenum(GL_RG8), GLenum(0)})
    {
        const TEXTURE_BUFFER_FORMAT f = ResolveTextureBufferFormat(requested);
        EXPECT_EQ(f.format, GLenum(GL_R32F)) << std::hex << requested;
        EXPECT_EQ(f.elementSize, 4) << std::hex << requested;
    }
}
