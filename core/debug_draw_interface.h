// IXQADebugDraw: how skeletons and paths draw diagnostic lines and points without knowing the
// renderer. g_pDebugDraw is null until the application installs its implementation; callers test it
// and draw nothing while it is null. Coordinates are in the space of the current renderer matrices.
#pragma once

#include "math/vec.h"

class IXQADebugDraw
{
public:
    virtual ~IXQADebugDraw() = default;

    // Every slot does nothing here, so a base object is a valid implementation that draws nothing.
    virtual void SetColor(float /*r*/, float /*g*/, float /*b*/) {}
    virtual void DrawLine(const vec& /*a*/, const vec& /*b*/, float /*width*/) {}
    virtual void DrawLine(float /*x1*/, float /*y1*/, float /*z1*/, float /*x2*/, float /*y2*/, float /*z2*/,
                          float /*width*/)
    {
    }
    virtual void DrawPoint(const vec& /*p*/, float /*size*/) {}
    virtual void DrawPoint(float /*x*/, float /*y*/, float /*z*/, float /*size*/) {}
    // A batch: BeginLines, any number of AddLine, EndLines, with no other drawing in between.
    virtual void BeginLines(float /*width*/) {}
    virtual void EndLines() {}
    virtual void AddLine(const vec& /*a*/, const vec& /*b*/) {}
};

// not owned: points at the application's debug drawer once the subsystems are started.
extern IXQADebugDraw* g_pDebugDraw;
