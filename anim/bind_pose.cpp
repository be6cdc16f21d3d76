// The process-wide table of shared bind-pose blocks.
#include "anim/bind_pose.h"

#include "core/byte_hash.h"

#include <cstring>

namespace
{
// Lets equal sets of bind matrices share one block. Share finds candidates by a hash of their
// bytes and confirms them byte by byte, since different blocks may have the same hash. The table
// holds weak references only, so callers keep a block alive.
bool SameBytes(const CBindBlock& a, const CBindBlock& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(BIND_MATRICES)) == 0;
}
} // namespace

CBindPoseTable& CBindPoseTable::Instance()
{
    static CBindPoseTable table;
    return table;
}

std::shared_ptr<const CBindBlock> CBindPoseTable::Share(CBindBlock&& matrices)
{
    const uint64_t hash = HashBytes(matrices.data(), matrices.size() * sizeof(BIND_MATRICES));
    std::lock_guard<std::mutex> lock(mutex);
    // Erasing returns the next iterator, so the walk survives removals.
    for (auto it = blocks.begin(); it != blocks.end();)
        it = it->second.expired() ? blocks.erase(it) : std::next(it);
    const auto range = blocks.equal_range(hash);
    // The lock can still fail after the pruning, as a holder on another thread may have let go
    // meanwhile.
    for (auto it = range.first; it != range.second; ++it)
        if (std::shared_ptr<const CBindBlock> held = it->second.lock())
            if (SameBytes(*held, matrices))
                return held;
    // Not make_shared: the matrices are freed with the last holder, not with the last weak reference.
    std::shared_ptr<const CBindBlock> block(new CBindBlock(std::move(matrices)));
    blocks.emplace(hash, block);
    return block;
}

size_t CBindPoseTable::GetLiveCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    size_t live = 0;
    for (const auto& entry : blocks)
        live += entry.second.expired() ? 0 : 1;
    return live;
}
