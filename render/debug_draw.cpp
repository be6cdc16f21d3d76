// Debug drawing through the renderer.
#include "render/debug_draw.h"

#include "render/renderer.h"

// Hands each drawing call straight to the CRenderer singleton, fetched anew every time. The class
// adds no fields, so the colour and the line batch live in the renderer and are shared with its
// other callers.
XQADebugDraw g_XQADebugDraw;

void XQADebugDraw::SetColor(float r, float g, float b)
{
    CRenderer::Instance().SetLineColor(r, g, b, 1.0f);
}

void XQADebugDraw::DrawLine(const vec& a, const vec& b, float width)
{
    CRenderer::Instance().DrawLine(a.x, a.y, a.z, b.x, b.y, b.z, width);
}

void XQADebugDraw::DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width)
{
    CRenderer::Instance().DrawLine(x1, y1, z1, x2, y2, z2, width);
}

void XQADebugDraw::DrawPoint(const vec& p, float size)
{
    CRenderer::Instance().DrawPoint(p.x, p.y, p.z, size);
}

void XQADebugDraw::DrawPoint(float x, float y, float z, float size)
{
    CRenderer::Instance().DrawPoint(x, y, z, size);
}

// AddLine takes no width, so the one given here serves the whole batch: BeginLines first, AddLine
// per segment, then EndLines.
void XQADebugDraw::BeginLines(float width)
{
    CRenderer::Instance().BeginLines(width);
}

void XQADebugDraw::EndLines()
{
    CRenderer::Instance().EndLines();
}

void XQADebugDraw::AddLine(const vec& a, const vec& b)
{
    CRenderer::Instance().AddLine(a.x, a.y, a.z, b.x, b.y, b.z);
}
