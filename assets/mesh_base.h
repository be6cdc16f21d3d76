// CMeshBase: what every mesh of a model has (its name and transform) and the operations each mesh
// class fills in. The model owns its meshes; CreateMesh (assets/mesh_factory.h) makes them.
#pragma once

#include "math/mat4.h"

#include "assets/vertex_formats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMemFile;
struct MATERIAL;

// The concrete classes, so the model can group and draw meshes without casts that guess.
enum class MESH_KIND
{
    GEOM,         // CMeshGeom: static textured triangles
    GEOM_SKINNED, // CMeshGeomSkinned: textured triangles with bone influences
    COLLISION,    // CMeshCollision: positions and indices, never drawn
    NGS           // CMeshNGS: a named node with an orientation, never drawn
};

// What a mesh body needs besides the file it is read from.
struct MESH_CONTEXT
{
    const char* path = "";         // not owned: the model file, named in error lines
    MATERIAL* materials = nullptr; // not owned: the owning model's material array
    unsigned materialCount = 0;    // entries in materials; a mesh's material index must be below it
    unsigned boneCount = 0;        // bones of the model; influences must name one of them
    bool upload = true;            // create the GPU geometry of drawable meshes while loading
};

class CMeshBase
{
public:
    static const size_t kNameSize = 64; // the name field, terminator included

    CMeshBase() = default;
    virtual ~CMeshBase() = default;

    CMeshBase(const CMeshBase&) = delete; // meshes own their arrays and GPU objects
    CMeshBase& operator=(const CMeshBase&) = delete;

    // Reads the record body that follows the name. False, with an error line naming the file and
    // the mesh, when the body is cut short or holds an index out of range; the mesh is then unusable.
    virtual bool Load(CMemFile& f, const MESH_CONTEXT& context) = 0;
    // Frees the CPU-side vertex and index arrays (the GPU copy stays).
    virtual void FreeData() = 0;
    virtual MESH_KIND Kind() const = 0;

    const char* GetName() const { return name; }
    // Keeps at most kNameSize - 1 bytes of the text.
    void SetName(const char* text);

    // The mesh's own transform; identity except for CMeshNGS, whose rotation the file sets.
    mat4& GetTransform() { return transform; }
    const mat4& GetTransform() const { return transform; }

protected:
    // Writes " - <file>: mesh <name>: <message>" as an error line and returns false.
    bool Fail(const MESH_CONTEXT& context, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    // Reads a material index and checks it against the model's materials; null material on failure.
    bool ReadMaterial(CMemFile& f, const MESH_CONTEXT& context, MATERIAL*& material) const;
    // Reads a 16-bit count and checks that the remaining bytes hold count records of recordSize
    // bytes (plus trailing bytes that must follow them).
    bool ReadCount(CMemFile& f, const MESH_CONTEXT& context, const char* what, size_t recordSize,
                   size_t trailing, uint16_t& count) const;
    // Reads the triangle count and the triangles; every index must be below vertexCount.
    bool ReadTriangles(CMemFile& f, const MESH_CONTEXT& context, uint16_t vertexCount,
                       std::vector<TRIANGLE>& triangles, uint16_t& count) const;

    char name[kNameSize] = {};
    mat4 transform;
};
