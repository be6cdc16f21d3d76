// The mesh record dispatch: name prefixes first, then the model's bone count.
#include "assets/mesh_factory.h"

#include "core/log.h"
#include "core/mem_file.h"
#include "assets/mesh_collision.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/mesh_ngs.h"

#include <cstring>

namespace
{
// Names beginning with one of these become nodes, whatever the model's bone count.
const char* const kNodePrefixes[] = {"PHYS_B", "PHYS_S", "ZAMEK", "SEDADLO", "MOTOR", "VYFUK"};

bool StartsWith(const char* text, const char* prefix)
{
    // Only the prefix's length is compared: "MOTOR_2" matches "MOTOR", while "MOT" does not,
    // because its terminator differs.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

MESH_KIND MeshKindForName(const char* name, bool skinned)
{
    for (const char* prefix : kNodePrefixes)
        if (StartsWith(name, prefix))
            return MESH_KIND::NGS;
    // Tested before the bone count, so "&cc1" stays a collision shape in a model with bones.
    if (StartsWith(name, "&cc") || StartsWith(name, "&bc"))
        return MESH_KIND::COLLISION;
    return skinned ? MESH_KIND::GEOM_SKINNED : MESH_KIND::GEOM;
}

std::unique_ptr<CMeshBase> CreateMesh(CMemFile& f, const MESH_CONTEXT& context, bool skinned)
{
    char name[CMeshBase::kNameSize];
    if (!f.ReadStringInto(name, sizeof name))
    {
        CLog::Instance().Error(" - %s: data end inside a mesh name", context.path);
        return nullptr;
    }
    std::unique_ptr<CMeshBase> mesh;
    // No type is read from the record: the name and the skinned flag alone decide how the
    // following bytes are parsed.
    switch (MeshKindForName(name, skinned))
    {
    case MESH_KIND::NGS:
        mesh.reset(new CMeshNGS());
        break;
    case MESH_KIND::COLLISION:
        mesh.reset(new CMeshCollision());
        break;
    case MESH_KIND::GEOM_SKINNED:
        mesh.reset(new CMeshGeomSkinned());
        break;
    case MESH_KIND::GEOM:
        mesh.reset(new CMeshGeom());
        break;
    }
    // The name goes in before Load, because CMeshCollision::Load takes its kind from it.
    mesh->SetName(name);
    // On failure the unique_ptr deletes the partly read mesh.
    if (!mesh->Load(f, context))
        return nullptr;
    return mesh;
}
