// CMeshCollision: a collision shape of a model (positions and indices), kept in memory and never
// drawn. Made by CreateMesh for names beginning with "&cc" (kind 0) or "&bc" (kind 1); owned by CMODEL.
#pragma once

#include "assets/mesh_base.h"
#include "math/vec.h"

#include <cstdint>
#include <vector>

class CMeshCollision : public CMeshBase
{
public:
    CMeshCollision() = default;
    ~CMeshCollision() override = default;

    // Sets the kind from the name, then reads the material index, the positions and the indices.
    // Every index must be below the vertex count.
    bool Load(CMemFile& f, const MESH_CONTEXT& context) override;
    void FreeData() override;
    MESH_KIND Kind() const override { return MESH_KIND::COLLISION; }

    const std::vector<vec>& GetPositions() const { return positions; }
    const std::vector<uint16_t>& GetIndices() const { return indices; }
    uint16_t GetIndexCount() const { return index_count; }
    uint16_t GetVertexCount() const { return vertex_count; }
    MATERIAL* GetMaterial() const { return material; }
    // 0 for a name beginning with "&cc", 1 for one beginning with "&bc".
    uint8_t GetKind() const { return kind; }

private:
    std::vector<vec> positions;    // owned: V positions
    std::vector<uint16_t> indices; // owned: N indices
    uint16_t index_count = 0;
    uint16_t vertex_count = 0;
    MATERIAL* material = nullptr; // not owned: entry of the model's materials; nothing reads it
    uint8_t kind = 0;
};
