// CFont: one line of printf-formatted text over the 3-D image, in screen pixels, with the bitmap
// font "font.tga" (16 x 16 glyph cells in character-code order, 13-pixel advance). Used by the
// scene for its frame-rate line. Main thread only.
#pragma once

#include "render/gpu_buffer.h"
#include "render/shader_program.h"
#include "render/texture.h"

#include <memory>

struct GLYPH_OFFSET
{
    float u; // UV_OFFSET_X: column / 16
    float v; // UV_OFFSET_Y: -(row / 16)
};

// Texture-coordinate shift from cell 0 to the cell of a character code (column code % 16, row code / 16).
GLYPH_OFFSET GlyphOffset(unsigned char code);

class CFont
{
public:
    static constexpr int kAdvance = 13;                     // pixels between consecutive glyphs
    static constexpr int kGlyphSize = 16;                   // pixels, each side of a drawn glyph
    static constexpr size_t kTextBufferSize = 256;          // longer text is cut to 255 characters
    static constexpr const char* kTextureFile = "font.tga"; // the glyph atlas in "textury\"

    static CFont& Instance();
    CFont(const CFont&) = delete; // owns GL objects
    CFont& operator=(const CFont&) = delete;

    // Once, after the renderer: the texture, the program, the quad. Needs a current context.
    void Init();
    // Draws the formatted text with the first glyph's lower-left corner at pixel (x, y), origin at
    // the lower-left corner of the client area. Every character is a glyph; no line breaking.
    void Print(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Blending on, depth test off, 2-D projection; End undoes them. Used by Print.
    void Begin();
    void End();

    // The text of the last Print.
    static const char* GetText();

private:
    CFont() = default;

    float quad[4 * 5] = {};                  // x, y, z, u, v per vertex, drawn as a triangle fan
    std::unique_ptr<OGL_BUFFER> quadBuffer;  // owned: the quad, 80 bytes
    std::unique_ptr<CShaderProgram> program; // owned: "Font.frag", "Font.vert"
    OGL_TEXTURE* texture = nullptr;          // not owned: "font.tga", held by the texture manager
};
