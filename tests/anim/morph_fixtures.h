// Morph-target descriptions and their bytes, shared by the morph-data, morph-controller and model
// tests.
#pragma once

#include "tools/writers/morph_writer.h"

#include <string>
#include <vector>

namespace fixtures
{
inline std::string Bytes(const MORPH_TARGETS_RECORD& record)
{
    CBinaryWriter w;
    WriteMorphTargets(w, record);
    return w.Str();
}

// count targets over vertexCount vertices; element (t, v) = (t, v, t + v, 0.5).
inline MORPH_TARGETS_RECORD MorphTargets(int count, uint16_t vertexCount)
{
    MORPH_TARGETS_RECORD r;
    r.vertex_count = vertexCount;
    for (int t = 0; t < count; ++t)
    {
        std::vector<vec4> target;
        for (int v = 0; v < vertexCount; ++v)
            target.push_back(vec4(float(t), float(v), float(t + v), 0.5f));
        r.targets.push_back(target);
    }
    return r;
}

} // namespace fixtures
