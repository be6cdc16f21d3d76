// Glyph addressing of the font atlas and the text buffer's cut, without a context.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(FontGlyphs, OffsetsAddressTheCellOfTheCode)
{
    const struct
    {
        unsigned char code;
        float u, v;
    } rows[] = {{0, 0.0f, 0.0f},       {1, 0.0625f, 0.0f},    {15, 0.9375f, 0.0f},     {16, 0.0f, -0.0625f},
                {65, 0.0625f, -0.25f}, {'0', 0.0f, -0.1875f}, {255, 0.9375f, -0.9375f}};
    for (const auto& r : rows)
    {
        const GLYPH_OFFSET o = GlyphOffset(r.code);
        EXPECT_FLOAT_EQ(o.u, r.u) << int(r.code);
        EXPECT_FLOAT_EQ(o.v, r.v) << int(r.code);
    }
}

// Before Init nothing is drawn, but the text is formatted and cut to the buffer.
TEST(FontText, LongTextIsCutToTheBuffer)
{
    CFont& font = CFont::Instance();
    font.Print(0, 0, "FPS %f", 60.0);
    EXPECT_STREQ(CFont::GetText(), "FPS 60.000000");
    const std::string longText(1000, 'x');
    font.Print(0, 0, "%s|%d", longText.c_str(), 7);
    EXPECT_EQ(std::strlen(CFont::GetText()), CFont::kTextBufferSize - 1);
    EXPECT_EQ(std::string(CFont::GetText()), longText.substr(0, CFont::kTextBufferSize - 1));
}
