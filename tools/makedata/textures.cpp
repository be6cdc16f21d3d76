// Checker and font-atlas generation with their two small file writers.
#include "tools/makedata/textures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kAtlasSize = 256;
constexpr int kCell = 16;
constexpr int kGlyphHeight = 13;  // pixel size: ascender plus descender stay inside a 16-pixel cell
constexpr int kGlyphWidth = 16;   // horizontal pixel size: a little wider than square, fills the advance
constexpr int kBaseline = 13;     // pixels from the cell's top edge
constexpr int kLeftMargin = 1;    // pixels before the glyph's origin
constexpr int kVisibleWidth = 13; // the quad samples 0.0525 of the texture: 13.4 pixels of the cell

void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

bool WriteCheckerTexture(const std::string& path)
{
    constexpr int kSize = 64, kSquare = 8;
    const uint32_t rowBytes = kSize * 3; // a multiple of 4: no row padding
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, 54 + rowBytes * kSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kSize);
    Put32(out, kSize);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, rowBytes * kSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t grey = ((x / kSquare + y / kSquare) % 2) ? 120 : 230;
            out.insert(out.end(), {grey, grey, grey});
        }
    return WriteBytes(path, out);
}

bool WriteFontAtlas(const std::string& path, const std::string& fontFile)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) ||
        FT_Set_Pixel_Sizes(face, kGlyphWidth, kGlyphHeight))
    {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }
    // Coverage, rows top to bottom while drawing.
    std::vector<uint8_t> alpha(kAtlasSize * kAtlasSize, 0);
    for (int code = 0; code < 256; ++code)
    {
        if (code < 32 || (code > 126 && code < 160))
            continue;
        // Latin-1 codes are their own Unicode code points.
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER))
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bitmap = g->bitmap;
        const int cellX = (code % 16) * kCell, cellY = (code / 16) * kCell;
        const int left = cellX + kLeftMargin + (g->bitmap_left > 0 ? g->bitmap_left : 0);
        const int top = cellY + kBaseline - g->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
            {
                const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
                if (x < cellX || x >= cellX + kVisibleWidth || y < cellY || y >= cellY + kCell)
                    continue; // clipped to the part of the cell the glyph quad shows
                alpha[static_cast<size_t>(y) * kAtlasSize + x] = bitmap.buffer[row * bitmap.pitch + col];
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    out[12] = kAtlasSize & 0xFF;
    out[13] = kAtlasSize >> 8;
    out[14] = kAtlasSize & 0xFF;
    out[15] = kAtlasSize >> 8;
    out[16] = 32;
    out[17] = 8;                              // eight alpha bits, bottom-left origin
    for (int y = kAtlasSize - 1; y >= 0; --y) // bottom row first
        for (int x = 0; x < kAtlasSize; ++x)
            out.insert(out.end(), {255, 255, 255, alpha[static_cast<size_t>(y) * kAtlasSize + x]});
    return WriteBytes(path, out);
}

bool WriteRendererTextures(const std::string& runDir)
{
    bool ok = true;
    const std::string checker = runDir + "/textury/checker.bmp";
    const std::string font = runDir + "/textury/font.tga";
    if (!WriteCheckerTexture(checker))
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", checker.c_str());
        ok = false;
    }
    if (!WriteFontAtlas(font))
    {
        std::fprintf(stderr, "makedata: cannot write %s (font %s)\n", font.c_str(), kAtlasFontFile);
        ok = false;
    }
    return ok;
}
