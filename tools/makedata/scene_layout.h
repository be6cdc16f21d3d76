// CSceneLayout: where the environment's objects may stand. Keeps the road, the plaza and the camera's
// route clear, keeps tall objects from filling the camera's view at close range, and stops objects
// from overlapping. Shapes are circles (trees, rocks) or turned rectangles (buildings) on the ground.
// Used by the scene generator.
#pragma once

#include "math/vec.h"

#include <vector>

struct LAYOUT_SHAPE
{
    vec centre;          // y ignored
    float radius = 0.0f; // circles: radius; rectangles: 0
    float halfX = 0.0f;  // rectangles: half extents in their own frame
    float halfZ = 0.0f;
    float yaw = 0.0f; // rectangles: degrees about +Y (local +Z turned towards +X)

    static LAYOUT_SHAPE Circle(const vec& c, float r);
    static LAYOUT_SHAPE Rect(const vec& c, float hx, float hz, float yaw);
    // Distance on the ground from p to the shape (0 inside).
    float DistanceTo(const vec& p) const;
    // Radius of a circle around the whole shape.
    float Bound() const;
};

struct LAYOUT_RULES
{
    float roadClearance = 20.0f;    // beyond the road's edge
    float cameraClearance = 150.0f; // from the camera's route on the ground
    float aheadRange = 0.0f;        // > 0: not in a wedge this deep in front (+Z) of the camera
    float aheadSpread = 0.6f;       // the wedge's half width grows by this much per unit of depth
    float gap = 20.0f;              // from other objects
};

class CSceneLayout
{
public:
    // roadHalfWidth: half the road's width; plaza: rectangle x0, z0, x1, z1 kept free.
    CSceneLayout(float roadHalfWidth, float plazaX0, float plazaZ0, float plazaX1, float plazaZ1);

    bool Free(const LAYOUT_SHAPE& shape, const LAYOUT_RULES& rules) const;
    void Take(const LAYOUT_SHAPE& shape) { placed.push_back(shape); }

    // Points along the road's centre line, about 40 units apart.
    const std::vector<vec>& Road() const { return road; }

private:
    float halfWidth;
    float plaza[4];
    std::vector<vec> road;
    std::vector<vec> camera; // the camera's route sampled about 40 units apart
    std::vector<LAYOUT_SHAPE> placed;
};
