// XQADebugDraw: the application's debug drawer, forwarding every IXQADebugDraw call to the
// renderer's line drawer. The subsystem start-up points g_pDebugDraw at g_XQADebugDraw.
#pragma once

#include "core/debug_draw_interface.h"

class XQADebugDraw : public IXQADebugDraw
{
public:
    void SetColor(float r, float g, float b) override; // alpha 1, for the line draws that follow
    void DrawLine(const vec& a, const vec& b, float width) override;
    void DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width) override;
    void DrawPoint(const vec& p, float size) override;
    void DrawPoint(float x, float y, float z, float size) override;
    void BeginLines(float width) override;
    void EndLines() override;
    void AddLine(const vec& a, const vec& b) override;
};

// The one instance, alive from static initialisation to process exit.
extern XQADebugDraw g_XQADebugDraw;
