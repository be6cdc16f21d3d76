// Bone records as the model file stores them after its header (the inverse of CSkeleton::Load).
// Used by the model writer, the demo-data generator and the skeleton tests.
#pragma once

#include "math/vec.h"
#include "math/vec4.h"
#include "tools/writers/binary_writer.h"

#include <string>
#include <vector>

// One bone of the bind pose, relative to its parent.
struct BONE_RECORD
{
    std::string name;          // written as stored; the reader keeps at most 63 bytes
    int parent = -1;           // record number of the parent, -1 for a root
    vec position;              // bind translation relative to the parent
    vec4 rotation{0, 0, 0, 1}; // bind rotation relative to the parent, a unit quaternion
};

// The x, y, z to store for a unit quaternion so that the reader, which restores w as the negative
// root, gets the same rotation: q itself when w <= 0, else -q.
vec StoredRotation(const vec4& q);

// Appends one record per bone, in order, with no count of its own (the model header holds it).
void WriteBoneRecords(CBinaryWriter& out, const std::vector<BONE_RECORD>& bones);
