// Per-material mesh collection with the vertex limit.
#include "tools/makedata/mesh_set.h"

#include <cassert>

// Hands out builders that append to a material's current mesh, and opens a further mesh when the
// requested vertices would not fit. Materials are added first, then builders are requested, then
// MoveInto empties the set. The open list runs parallel to materials and remembers which mesh each
// one is filling.
int CMeshSet::AddMaterial(const std::string& name, const std::string& texture)
{
    materials.push_back(GEN_MATERIAL{name, texture});
    open.push_back(-1);
    return static_cast<int>(materials.size()) - 1;
}

CMeshBuilder CMeshSet::Builder(int material, size_t vertexCount)
{
    assert(material >= 0 && material < static_cast<int>(materials.size()) && "add the material first");
    assert(vertexCount <= kMaxMeshVertices && "split the piece: it needs more vertices than a mesh holds");
    int& index = open[static_cast<size_t>(material)];
    // vertexCount is only checked, not reserved, so the caller must stay within it.
    if (index < 0 || meshes[static_cast<size_t>(index)].vertices.size() + vertexCount > kMaxMeshVertices)
    {
        // Numbering starts at 0 for each material: with two meshes of "stone" present, the next is
        // "stone_2".
        int count = 0;
        for (const GEN_MESH& m : meshes)
            count += m.material == material ? 1 : 0;
        GEN_MESH mesh;
        mesh.name = materials[static_cast<size_t>(material)].name + "_" + std::to_string(count);
        mesh.material = material;
        meshes.push_back(std::move(mesh));
        index = static_cast<int>(meshes.size()) - 1;
    }
    return CMeshBuilder(meshes[static_cast<size_t>(index)]);
}

void CMeshSet::MoveInto(GEN_MODEL& model)
{
    assert(model.meshes.empty() && model.materials.empty() && "material indices assume an empty model");
    for (GEN_MATERIAL& m : materials)
        model.materials.push_back(std::move(m));
    for (GEN_MESH& m : meshes)
        model.meshes.push_back(std::move(m));
    materials.clear();
    meshes.clear();
    open.clear();
}
