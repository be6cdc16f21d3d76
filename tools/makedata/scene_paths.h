// The two routes of the demo as the scene generator needs them: the character's Catmull-Rom spline
// (the road is laid along it) and the camera's closed polyline (kept clear of tall objects).
// The control points are the ones the demo scene builds its paths from.
#pragma once

#include "math/vec.h"

#include <vector>

// Points along the character's spline, about `spacing` apart (y = 0), from its first to its last node.
std::vector<vec> CharacterRoute(float spacing);
// The camera's polyline, closed (the last point repeats the first).
const std::vector<vec>& CameraRoute();

// Horizontal (x, z) distance from p to the nearest point of a polyline.
float DistanceToPolyline(const vec& p, const std::vector<vec>& line);
