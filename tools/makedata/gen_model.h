// The generator's in-memory model: meshes with positions, texture coordinates and optional bone
// influences, materials and bones, before the model writer turns them into a file.
// Filled by the scene, humanoid, morph and tank generators.
#pragma once

#include "math/vec.h"
#include "tools/writers/skeleton_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxMeshVertices = 65535; // vertex indices are unsigned 16-bit

struct GEN_INFLUENCE
{
    int bone = 0;        // index into the model's bones
    float weight = 0.0f; // in (0, 1]; the influences of one vertex sum to 1
};

struct GEN_VERTEX
{
    vec position;
    float u = 0.0f, v = 0.0f; // texture coordinates; v = 0 is the bottom row of the texture
    int influenceCount = 0;   // 0 in static meshes, 1 to 4 in skinned ones
    GEN_INFLUENCE influences[4];
};

struct GEN_MESH
{
    std::string name;
    int material = 0; // index into the model's materials
    std::vector<GEN_VERTEX> vertices;
    std::vector<uint16_t> indices; // three per triangle, counter-clockwise seen from the front
};

struct GEN_MATERIAL
{
    std::string name;    // at most 63 characters
    std::string texture; // file name in the texture folder, at most 22 characters
};

struct GEN_MODEL
{
    std::vector<GEN_MESH> meshes;
    std::vector<GEN_MATERIAL> materials;
    std::vector<BONE_RECORD> bones; // empty for a static model
};
