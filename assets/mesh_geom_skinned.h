// CMeshGeomSkinned: a textured triangle mesh whose vertices carry up to four bone influences
// (52-byte vertices); the vertex shader skins it with the matrices CMODEL::DrawSkinned hands over.
// All of its body is CMeshTriangles. Made by CreateMesh, owned and drawn by CMODEL.
#pragma once

#include "assets/mesh_triangles.h"

// Turns the packed influences of one vertex into weights and bone indices. packed[k] is the file
// value of slot k where slotMask bit k is set: its integer part is the bone, its fraction the
// weight, and a whole number k.0 means bone k - 1 with weight 1. Slots whose bit is clear get
// weight 0 and bone 0. Used by the loader; public for the tests.
void UnpackInfluences(const float packed[4], unsigned slotMask, float weights[4], float bones[4]);

class CMeshGeomSkinned : public CMeshTriangles<VERTEX_SKINNED>
{
};
