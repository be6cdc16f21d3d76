// CMeshSet: collects the meshes of a large static model by material, opening a new mesh whenever
// one would pass the 16-bit vertex limit. Used by the scene and tank generators.
#pragma once

#include "tools/makedata/gen_model.h"
#include "tools/makedata/mesh_builder.h"

#include <deque>
#include <string>
#include <vector>

class CMeshSet
{
public:
    // Adds a material; returns its index.
    int AddMaterial(const std::string& name, const std::string& texture);
    // A builder on a mesh of the material with room for at least vertexCount more vertices; the
    // placement starts as the identity. Valid until the next call.
    CMeshBuilder Builder(int material, size_t vertexCount);
    // Moves meshes (in creation order) and materials into an empty model; the set is empty afterwards.
    void MoveInto(GEN_MODEL& model);

private:
    std::vector<GEN_MATERIAL> materials;
    std::deque<GEN_MESH> meshes; // stable addresses while builders point into it
    std::vector<int> open;       // per material: index of its mesh being filled, -1 for none
};
