// ModelBounds, AppendModelVertices: a model's drawn geometry in model space, in its bind pose or
// posed by skinning matrices the way the skinned shader poses it, as a box or as the vertices. The
// viewer frames its camera and its stills with them; they read vertices only (no GL).
#pragma once

#include "math/mat4.h"
#include "math/vec.h"

#include <vector>

class CMODEL;

// Every vertex of the model's geometry meshes into [low, high]: skinned vertices blended by their
// weights over skinning[0 .. skinningCount) (bone indices clamped into that range, a vertex without
// weights at its bind position, as the shader does), or at their bind positions when skinning is
// null. False, with both corners at the origin, when the model has no vertices.
bool ModelBounds(const CMODEL& model, const mat4* skinning, int skinningCount, vec& low, vec& high);
// The same vertices, appended to out.
void AppendModelVertices(const CMODEL& model, const mat4* skinning, int skinningCount, std::vector<vec>& out);
