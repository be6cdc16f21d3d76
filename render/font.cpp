// Font set-up and text drawing: one quad, shifted per glyph by the model-view translation and by
// the two texture-coordinate offsets.
#include "render/font.h"

#include "render/renderer.h"
#include "render/texture_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Formats a line into one shared buffer, then draws it glyph by glyph with the same four-vertex
// quad. Print opens the blended 2-D state with Begin, moves the model-view matrix and the atlas
// offsets for each character, and closes with End. Init must have run before anything appears;
// until then Print only stores the text, which GetText still returns.
char g_text[CFont::kTextBufferSize]; // the formatted text, rewritten by every Print

// Covers cell 0 at the high-v end of the atlas: v runs from 15/16 to 1, and u stops at 0.0525,
// short of the cell edge at 0.0625.
const float kQuad[4 * 5] = {
    0, 0, 0, 0, 0.9375f, 16, 0, 0, 0.0525f, 0.9375f, 16, 16, 0, 0.0525f, 1, 0, 16, 0, 0, 1,
};
} // namespace

GLYPH_OFFSET GlyphOffset(unsigned char code)
{
    // Code 65 gives column 1, row 4: u 0.0625, v -0.25, negative because rows count down from v =
    // 1.
    return {static_cast<float>(code % 16) / 16.0f, -static_cast<float>(code / 16) / 16.0f};
}

CFont& CFont::Instance()
{
    static CFont font;
    return font;
}

const char* CFont::GetText()
{
    return g_text;
}

void CFont::Init()
{
    CTextureManager::Instance().AddTexture(kTextureFile, texture);
    quadBuffer = std::make_unique<OGL_BUFFER>(GL_ARRAY_BUFFER);
    program = std::make_unique<CShaderProgram>();
    program->Create("Font.frag", "Font.vert");
    std::memcpy(quad, kQuad, sizeof quad);
    quadBuffer->SetData(sizeof quad, quad, GL_STATIC_DRAW);
}

void CFont::Begin()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    CRenderer::Instance().Begin2D();
}

void CFont::End()
{
    CRenderer::Instance().End2D();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void CFont::Print(int x, int y, const char* format, ...)
{
    g_text[0] = '\0';
    if (format)
    {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts what does not fit and always terminates.
        std::vsnprintf(g_text, sizeof g_text, format, args);
        va_end(args);
    }
    if (!program || !quadBuffer)
        return; // before Init there is nothing to draw with

    CRenderer& renderer = CRenderer::Instance();
    Begin();
    program->Use();
    renderer.UploadModelView();
    quadBuffer->Bind();
    CShaderProgram::EnablePositionUV();
    if (texture)
        texture->Bind(GL_TEXTURE0);
    mat4& modelView = renderer.GetModelView();
    const size_t length = std::strlen(g_text);
    for (size_t i = 0; i < length; ++i)
    {
        const GLYPH_OFFSET offset = GlyphOffset(static_cast<unsigned char>(g_text[i]));
        // The position is worked out from x each time: with x = 10 the third glyph starts at 36.
        modelView.SetTranslation(static_cast<float>(x + kAdvance * static_cast<int>(i)),
                                 static_cast<float>(y), 0.0f);
        renderer.UploadModelView();
        program->SetUniform1f("UV_OFFSET_X", offset.u);
        program->SetUniform1f("UV_OFFSET_Y", offset.v);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    // Takes the last glyph's translation out of the renderer's shared matrix.
    modelView.Identity();
    CShaderProgram::DisablePositionUV();
    End();
}
