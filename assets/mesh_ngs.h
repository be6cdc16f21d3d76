// CMeshNGS: a named node of a model (physics box or sphere, lock, seat, engine, exhaust), recognised
// by its name prefix; it keeps only its orientation and is never drawn. Made by CreateMesh, owned by
// CMODEL.
#pragma once

#include "assets/mesh_base.h"

class CMeshNGS : public CMeshBase
{
public:
    CMeshNGS() = default;
    ~CMeshNGS() override = default;

    // Reads a box (minimum and maximum corner, discarded) and the rotation's x, y, z; the restored
    // rotation becomes the upper 3x3 block of the transform.
    bool Load(CMemFile& f, const MESH_CONTEXT& context) override;
    void FreeData() override {}
    MESH_KIND Kind() const override { return MESH_KIND::NGS; }
};
