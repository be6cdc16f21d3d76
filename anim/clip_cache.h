// CClipCache: animation files read once and shared. Every character that plays a clip file holds
// the same keys (CClipData: graphs built once, never changed afterwards); the data go when the last
// clip using them is released. Used by CControllerSkeletalAnimation::Load; no GL, no skeleton here.
#pragma once

#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "math/vec.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMemFile;

// One animation file as read: its bone blocks in file order and, when the bytes ended or held an
// impossible count, where and why reading stopped. Read-only once built: many characters (and
// threads) evaluate its graphs at once.
struct CClipData
{
    struct BLOCK
    {
        int32_t bone_id = 0;
        std::unique_ptr<CCurveGraphLinear<vec>> positions; // null: no position keys
        CCurveGraphSlerp* rotations = nullptr;             // in rotation_graphs; null: no rotation keys
    };

    int32_t total_time = 0;    // frames; playback does not use it
    std::vector<BLOCK> blocks; // the complete blocks
    // Keys of the complete blocks left out because their time is not a finite number (not a
    // number, or infinite): such a key would keep its track from ever looping or stopping.
    size_t dropped_keys = 0;
    // owned: the blocks' rotation graphs side by side in block order, so a pass over a clip's
    // rotation tracks in bone order walks its graphs in memory order too
    std::unique_ptr<CCurveGraphSlerp[]> rotation_graphs;
    // Reading stopped: error is the line to write; when stop_has_bone_id the block it stopped in
    // had its bone id read (stop_bone_id), which the loader checks against its skeleton first.
    bool stopped = false;
    bool stop_has_bone_id = false;
    int32_t stop_bone_id = 0;
    std::string error;

    // Parses the file's bytes; times are divided by frames_per_second. Keys load in O(n log n)
    // whatever their order; keys whose time is not finite are left out (dropped_keys).
    void Read(const std::string& path, CMemFile& f, float frames_per_second);

private:
    using ROTATION_KEYS = std::vector<CCurveGraphSlerp::GRAPH_NODE>;
    // The blocks, their rotation keys still apart (rotations[i]: block i's, empty for none).
    void ReadBlocks(const std::string& path, CMemFile& f, float frames_per_second,
                    std::vector<ROTATION_KEYS>& rotations);
};

class CClipCache
{
public:
    static CClipCache& Instance();

    // The clip file at path, parsed on the first request and shared while any holder keeps it; null
    // (nothing logged) when the file cannot be opened. The file is read on every request and its
    // bytes compared (size and a 64-bit hash) with those the shared keys came from, so a file
    // rewritten meanwhile is parsed anew (holders of the old keys keep them). Safe to call from
    // several threads.
    std::shared_ptr<CClipData> Get(const std::string& path, float frames_per_second);
    // Files currently held by some clip.
    size_t GetLiveCount();

private:
    CClipCache() = default;

    struct ENTRY
    {
        size_t size = 0;
        uint64_t hash = 0;
        std::weak_ptr<CClipData> data;
    };

    std::mutex mutex;
    std::map<std::string, ENTRY> clips; // by path; expired entries pruned on Get
};
