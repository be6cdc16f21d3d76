// Morph-target files (".xq2morph"; the inverse of CMorphTargetData::Load). Used by the demo-data
// generator, the morph tests and the benchmarks.
#pragma once

#include "math/vec4.h"
#include "tools/writers/binary_writer.h"

#include <cstdint>
#include <vector>

struct MORPH_TARGETS_RECORD
{
    uint8_t version_major = 0, version_minor = 1; // the reader accepts 0.1 only
    uint16_t vertex_count = 0;                    // must equal the vertex count of the morphed mesh
    // One list per target, vertex_count elements each: four floats per vertex, passed to the morph
    // shader unchanged. Stored target by target: all vertices of target 0, then of target 1, ...
    std::vector<std::vector<vec4>> targets;
};

// Appends the file: "XQ2MO", the version, the target count (32-bit), the vertex count (16-bit),
// the elements. False, writing nothing, when a target does not hold vertex_count elements.
bool WriteMorphTargets(CBinaryWriter& out, const MORPH_TARGETS_RECORD& record);

// Writes the file; false when the record is inconsistent or the file cannot be written.
bool SaveMorphTargets(const char* path, const MORPH_TARGETS_RECORD& record);
