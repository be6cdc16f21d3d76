// Bone records: name, parent index, position, rotation x, y, z.
#include "tools/writers/skeleton_writer.h"

vec StoredRotation(const vec4& q)
{
    if (q.w > 0.0f)
        return vec(-q.x, -q.y, -q.z);
    return vec(q.x, q.y, q.z);
}

void WriteBoneRecords(CBinaryWriter& out, const std::vector<BONE_RECORD>& bones)
{
    for (const BONE_RECORD& b : bones)
    {
        out.PutString(b.name);
        out.PutI32(b.parent);
        out.PutVec(b.position);
        out.PutVec(StoredRotation(b.rotation));
    }
}
