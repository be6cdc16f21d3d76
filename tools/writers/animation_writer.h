// Skeletal animation clip files (".xqa"; the inverse of CControllerSkeletalAnimation::Load).
// Used by the demo-data generator, the animation tests and the benchmarks.
#pragma once

#include "math/vec.h"
#include "math/vec4.h"
#include "tools/writers/binary_writer.h"

#include <cstdint>
#include <vector>

struct ANIM_POS_KEY
{
    float frame = 0.0f; // time in frames at 30 per second
    vec position;       // translation in the bone's bind-local frame
};

struct ANIM_ROT_KEY
{
    float frame = 0.0f;        // time in frames at 30 per second
    vec4 rotation{0, 0, 0, 1}; // unit quaternion in the bone's bind-local frame
};

// The keys of one bone; a block with no keys at all is legal and skipped by the reader.
struct ANIM_BONE_BLOCK
{
    int32_t bone_id = 0; // record number of the bone in the model's skeleton
    std::vector<ANIM_POS_KEY> position_keys;
    std::vector<ANIM_ROT_KEY> rotation_keys;
};

struct ANIM_CLIP
{
    int32_t total_time = 0; // clip length in frames; the reader does not use it
    std::vector<ANIM_BONE_BLOCK> bones;
};

// Appends the clip: header (total time, 16-bit block count) and the blocks. False, writing nothing,
// when the clip has more than 65535 blocks or a block more than 2^31 - 1 keys.
bool WriteAnimation(CBinaryWriter& out, const ANIM_CLIP& clip);

// Writes the clip into a file; false when it cannot be written.
bool SaveAnimation(const char* path, const ANIM_CLIP& clip);
