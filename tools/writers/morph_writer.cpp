// The ".xq2morph" writer.
#include "tools/writers/morph_writer.h"

#include <limits>

// Serialises morph targets into a writer's buffer and, on request, to disk. The checks precede the
// first Put, so a refused record leaves the writer as it was and SaveMorphTargets stops before
// SaveTo.
bool WriteMorphTargets(CBinaryWriter& out, const MORPH_TARGETS_RECORD& record)
{
    if (record.targets.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // Three targets of 100 vertices promise 300 elements; one short list would shift those after
    // it.
    for (const std::vector<vec4>& t : record.targets)
        if (t.size() != record.vertex_count)
            return false;
    out.PutRaw("XQ2MO", 5);
    out.PutU8(record.version_major);
    out.PutU8(record.version_minor);
    out.PutI32(static_cast<int32_t>(record.targets.size()));
    out.PutU16(record.vertex_count);
    for (const std::vector<vec4>& t : record.targets)
        for (const vec4& e : t)
            out.PutVec4(e);
    return true;
}

bool SaveMorphTargets(const char* path, const MORPH_TARGETS_RECORD& record)
{
    CBinaryWriter out;
    return WriteMorphTargets(out, record) && out.SaveTo(path);
}
