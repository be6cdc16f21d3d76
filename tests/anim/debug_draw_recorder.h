// A debug drawer for tests: records the batches and lines that paths and skeletons send.
#pragma once

#include "core/debug_draw_interface.h"

#include <vector>

class CDebugDrawRecorder : public IXQADebugDraw
{
public:
    struct LINE
    {
        vec a, b;
    };

    // Installs itself as g_pDebugDraw for its lifetime.
    CDebugDrawRecorder() : previous(g_pDebugDraw) { g_pDebugDraw = this; }
    ~CDebugDrawRecorder() override { g_pDebugDraw = previous; }
    CDebugDrawRecorder(const CDebugDrawRecorder&) = delete; // installed globally
    CDebugDrawRecorder& operator=(const CDebugDrawRecorder&) = delete;

    void SetColor(float r, float g, float b) override { colour = vec(r, g, b), ++colours; }
    void BeginLines(float w) override { width = w, ++begins; }
    void EndLines() override { ++ends; }
    void AddLine(const vec& a, const vec& b) override { lines.push_back(LINE{a, b}); }

    std::vector<LINE> lines;
    vec colour;
    float width = 0.0f;
    int begins = 0, ends = 0, colours = 0;

private:
    IXQADebugDraw* previous; // not owned
};
