// XQ2 model files (the inverse of CMODEL::Load): header, mesh records of the four kinds, the extra
// byte, material records and bone records. Used by the demo-data generator, the model tests and the
// benchmarks.
#pragma once

#include "assets/mesh_base.h"
#include "assets/vertex_formats.h"
#include "math/vec.h"
#include "math/vec4.h"
#include "tools/writers/binary_writer.h"
#include "tools/writers/skeleton_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// One bone influence of a skinned vertex.
struct SKIN_INFLUENCE
{
    int bone = 0;        // index into the model's bones
    float weight = 1.0f; // in (0, 1]
};

struct SKINNED_VERTEX_RECORD
{
    float x = 0.0f, y = 0.0f, z = 0.0f;     // position, model space
    float u = 0.0f, v = 0.0f;               // texture coordinates
    std::vector<SKIN_INFLUENCE> influences; // 0 to 4; written into slots 0, 1, ... in this order
};

// One mesh record. kind says which body is written; the reader decides the body from the name and
// the model's bone count (MeshKindForName), so ValidateModel checks that the two agree.
struct MESH_RECORD
{
    std::string name; // the reader keeps at most 63 bytes
    MESH_KIND kind = MESH_KIND::GEOM;
    uint16_t material = 0; // index into the model's materials (all kinds but NGS)

    std::vector<VERTEX_POS_UV> vertices;                 // GEOM
    std::vector<SKINNED_VERTEX_RECORD> skinned_vertices; // GEOM_SKINNED
    std::vector<TRIANGLE> triangles;                     // GEOM and GEOM_SKINNED

    std::vector<vec> positions;    // COLLISION
    std::vector<uint16_t> indices; // COLLISION

    vec box_min, box_max;      // NGS: stored, not used by the reader
    vec4 rotation{0, 0, 0, 1}; // NGS: unit quaternion, stored as x, y, z (see StoredRotation)
};

struct MATERIAL_RECORD
{
    std::string name;     // the reader keeps at most 63 bytes
    uint16_t type_id = 0; // stored, ignored by the reader
    std::string texture;  // file name in the texture folder; the reader keeps at most 22 bytes
    uint8_t flags = 0;    // bits 0-2: the matching entry of extra follows the flags byte
    std::string extra[3]; // optional strings, written only for the set bits
};

struct MODEL_RECORD
{
    uint8_t version_major = 0, version_minor = 5; // the reader accepts 0.5 only
    uint16_t animation_count = 0;                 // stored in the header; no data follow
    uint8_t extra_byte = 0;                       // the byte after the mesh records
    std::vector<MESH_RECORD> meshes;
    std::vector<MATERIAL_RECORD> materials;
    std::vector<BONE_RECORD> bones; // a non-empty list makes the model skinned
};

// The packed float a skinned vertex stores for one influence: bone + weight, or bone + 1 for a
// full weight.
float PackInfluence(int bone, float weight);

// Checks what the reader would refuse or read differently: body kinds that disagree with the
// names, counts above 65535, names and texture names longer than their fields, material indices,
// vertex indices, more than four influences, bones out of range, weights outside (0, 1]. On
// failure problem (when not null) says what is wrong.
bool ValidateModel(const MODEL_RECORD& model, std::string* problem);

// Appends the file as described, without ValidateModel's checks (fixtures may be malformed on
// purpose). False, writing nothing, when a count does not fit its 16 bits or a vertex has more
// than four influences.
bool WriteModel(CBinaryWriter& out, const MODEL_RECORD& model);

// Validates, then writes the file; false (with problem set) when either fails.
bool SaveModel(const char* path, const MODEL_RECORD& model, std::string* problem = nullptr);
