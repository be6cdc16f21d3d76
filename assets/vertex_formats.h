// The vertex and triangle records of the drawable meshes, laid out as the files store them and as the
// GPU reads them (attribute offsets in assets/vertex_array.cpp). Used by the meshes, their GPU
// geometry and the model writer.
#pragma once

#include <cstddef>
#include <cstdint>

// Static meshes: position and texture coordinates, 20 bytes.
struct VERTEX_POS_UV
{
    float x = 0.0f, y = 0.0f, z = 0.0f; // position, model space
    float u = 0.0f, v = 0.0f;           // texture coordinates, v = 0 at the bottom row of the image
};

// Collision shapes (and the position-only layout): 12 bytes.
struct VERTEX_POS
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Skinned meshes: position, texture coordinates, four influence weights, four bone indices stored
// as floats; 52 bytes. Slots without an influence have weight 0 and bone 0.
struct VERTEX_SKINNED
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float bones[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One triangle: three indices into the mesh's vertices.
struct TRIANGLE
{
    uint16_t index[3] = {0, 0, 0};
};

static_assert(sizeof(VERTEX_POS_UV) == 20, "static vertex record is 20 bytes");
static_assert(sizeof(VERTEX_POS) == 12, "position vertex record is 12 bytes");
static_assert(sizeof(VERTEX_SKINNED) == 52, "skinned vertex record is 52 bytes");
static_assert(sizeof(TRIANGLE) == 6, "triangle record is three 16-bit indices");
static_assert(offsetof(VERTEX_POS_UV, u) == 12, "texture coordinates follow the position");
static_assert(offsetof(VERTEX_SKINNED, u) == 12, "texture coordinates follow the position");
static_assert(offsetof(VERTEX_SKINNED, weights) == 20, "weights follow the texture coordinates");
static_assert(offsetof(VERTEX_SKINNED, bones) == 36, "bone indices follow the weights");
