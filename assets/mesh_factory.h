// CreateMesh: reads one mesh record of a model file and makes the mesh class its name and the
// model's bone count call for. Used by CMODEL::Load; the name rule is also used by the model writer.
#pragma once

#include "assets/mesh_base.h"

#include <memory>

// The class a mesh record's body belongs to: a name beginning with "PHYS_B", "PHYS_S", "ZAMEK",
// "SEDADLO", "MOTOR" or "VYFUK" is a node; else one beginning with "&cc" or "&bc" a collision shape;
// else a skinned mesh in a model with bones, a static one otherwise. Case-sensitive.
MESH_KIND MeshKindForName(const char* name, bool skinned);

// Reads the name (cut to 63 bytes) and the body that follows it. Null, with an error line naming
// the file, when the record is cut short or holds an index out of range.
std::unique_ptr<CMeshBase> CreateMesh(CMemFile& f, const MESH_CONTEXT& context, bool skinned);
