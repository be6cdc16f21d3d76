// Small model descriptions shared by the model, mesh and model-cache tests, and helpers to write
// them (with the morph-target fixtures and the log helpers, which the animation tests use alone).
#pragma once

#include "anim/morph_fixtures.h"
#include "support/log_text.h"
#include "support/temp_dir.h"
#include "tools/writers/model_writer.h"

#include <string>
#include <vector>

namespace fixtures
{
inline VERTEX_POS_UV PosUV(float x, float y, float z, float u, float v)
{
    VERTEX_POS_UV p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.u = u;
    p.v = v;
    return p;
}

inline TRIANGLE Tri(uint16_t a, uint16_t b, uint16_t c)
{
    // Three 16-bit indices take 6 bytes, the size the GL tests expect of a one-triangle index
    // buffer.
    TRIANGLE t;
    t.index[0] = a;
    t.index[1] = b;
    t.index[2] = c;
    return t;
}

inline MATERIAL_RECORD Material(const std::string& name, const std::string& texture, uint8_t flags = 0)
{
    MATERIAL_RECORD m;
    m.name = name;
    m.texture = texture;
    m.flags = flags;
    m.type_id = 7;
    // All three extras are filled whatever the flags are, so a caller can choose flags without
    // supplying strings. The texts differ, extra0 to extra2, so a swapped pair can be told apart.
    for (int i = 0; i < 3; ++i)
        m.extra[i] = "extra" + std::to_string(i);
    return m;
}

// A static mesh: one triangle over the given three vertices.
inline MESH_RECORD StaticMesh(const std::string& name, uint16_t material = 0)
{
    MESH_RECORD m;
    m.name = name;
    m.kind = MESH_KIND::GEOM;
    m.material = material;
    // The corners lie within -1 to 1, so with identity matrices the triangle is on screen as it
    // stands: base at y = -0.5, apex at (0, 0.5).
    m.vertices = {PosUV(-0.5f, -0.5f, 0, 0, 0), PosUV(0.5f, -0.5f, 0, 1, 0), PosUV(0, 0.5f, 0, 0.5f, 1)};
    m.triangles = {Tri(0, 1, 2)};
    return m;
}

inline SKINNED_VERTEX_RECORD SkinnedVertex(float x, float y, float z, std::vector<SKIN_INFLUENCE> influences)
{
    SKINNED_VERTEX_RECORD v;
    v.x = x;
    v.y = y;
    v.z = z;
    // Texture coordinates follow the position: x = -0.5 gives u = 0 and x = 0.5 gives u = 1.
    v.u = x + 0.5f;
    v.v = y + 0.5f;
    v.influences = std::move(influences);
    return v;
}

inline MESH_RECORD SkinnedMesh(const std::string& name, uint16_t material = 0)
{
    MESH_RECORD m;
    m.name = name;
    m.kind = MESH_KIND::GEOM_SKINNED;
    m.material = material;
    // One, two, four and no influences, as {bone, weight}. Where there are weights they add up to
    // 1, as in 0.5 + 0.25 + 0.125 + 0.125. Bones 0 to 3 are named, so a model holding this mesh
    // needs at least four.
    m.skinned_vertices = {SkinnedVertex(-0.5f, -0.5f, 0, {{0, 1.0f}}),
                          SkinnedVertex(0.5f, -0.5f, 0, {{0, 0.75f}, {1, 0.25f}}),
                          SkinnedVertex(0, 0.5f, 0, {{1, 0.5f}, {0, 0.25f}, {2, 0.125f}, {3, 0.125f}}),
                          SkinnedVertex(0, 0, 1, {})};
    m.triangles = {Tri(0, 1, 2), Tri(0, 2, 3)};
    return m;
}

inline MESH_RECORD CollisionMesh(const std::string& name, uint16_t material = 0)
{
    MESH_RECORD m;
    m.name = name;
    m.kind = MESH_KIND::COLLISION;
    m.material = material;
    m.positions = {vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)};
    // Indices have to stay within 0 to 3, since there are four positions.
    m.indices = {0, 1, 2, 0, 2, 3, 1};
    return m;
}

// The rotation should have unit length, because the mesh reader rebuilds w from x, y and z on that
// condition. The 0.6 and 0.8 used by SkinnedModel fit: 0.36 + 0.64 = 1.
inline MESH_RECORD NodeMesh(const std::string& name, const vec4& rotation = vec4(0, 0, 0, 1))
{
    MESH_RECORD m;
    m.name = name;
    m.kind = MESH_KIND::NGS;
    m.box_min = vec(-1, -2, -3);
    m.box_max = vec(1, 2, 3);
    m.rotation = rotation;
    return m;
}

inline std::vector<BONE_RECORD> Bones(int count)
{
    std::vector<BONE_RECORD> bones;
    for (int i = 0; i < count; ++i)
    {
        BONE_RECORD b;
        b.name = "bone" + std::to_string(i);
        // Bone 0 gets parent -1 and is the root; later bones hang on the one before. Positions are
        // relative to the parent, so the joints stack up at y = 1, 2, 3 and so on.
        b.parent = i - 1;
        b.position = vec(0, 1, 0);
        bones.push_back(b);
    }
    return bones;
}

// One static triangle with one material.
inline MODEL_RECORD TriangleModel()
{
    MODEL_RECORD model;
    model.meshes = {StaticMesh("body")};
    model.materials = {Material("mat", "wood.tga")};
    return model;
}

// Every record kind of a skinned model: a skinned mesh, both collision kinds, a node, materials
// with and without optional strings, four bones.
inline MODEL_RECORD SkinnedModel()
{
    MODEL_RECORD model;
    model.animation_count = 2;
    model.extra_byte = 0x5A;
    // Material numbers index the list below: body uses cloth and head uses skin.
    model.meshes = {NodeMesh("VYFUK_L", vec4(0, 0.6f, 0, 0.8f)), SkinnedMesh("body", 1),
                    CollisionMesh("&cc_hull"), CollisionMesh("&bc_box", 1), SkinnedMesh("head", 0)};
    model.materials = {Material("skin", "skin.bmp", 5), Material("cloth", "cloth.jpg", 7),
                       Material("plain", "plain.tga", 8)};
    // Four, because SkinnedMesh names bones up to 3.
    model.bones = Bones(4);
    return model;
}

inline std::string Bytes(const MODEL_RECORD& model)
{
    // The output starts with a 13-byte header and the mesh records follow it, which the mesh tests
    // rely on to cut out a single record.
    CBinaryWriter w;
    WriteModel(w, model);
    return w.Str();
}

} // namespace fixtures
