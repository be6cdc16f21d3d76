// BIND_MATRICES and CBindPoseTable: the bind matrices of a skeleton's bones, fixed once the bones
// are loaded and identical in every character made from one model file. A crowd of a thousand
// characters would otherwise hold a thousand copies (128 bytes per bone); the table keeps one block
// per distinct set of matrices and the skeletons point into it. No GL, no files here.
#pragma once

#include "math/mat4.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One bone's bind pose: relative to its parent, and the inverse of its bind-pose world matrix.
struct BIND_MATRICES
{
    mat4 inverse_bind;
    mat4 bind_local;
};

using CBindBlock = std::vector<BIND_MATRICES>;

class CBindPoseTable
{
public:
    static CBindPoseTable& Instance();

    // A read-only block with exactly these matrices (compared bit for bit): one already held by
    // some skeleton, or the given one. The block goes with its last holder. Safe to call from
    // several threads.
    std::shared_ptr<const CBindBlock> Share(CBindBlock&& matrices);
    // Distinct blocks currently held.
    size_t GetLiveCount();

private:
    CBindPoseTable() = default;

    std::mutex mutex;
    // Blocks by a hash of their bytes; expired entries are pruned on Share.
    std::multimap<uint64_t, std::weak_ptr<const CBindBlock>> blocks;
};
