// The animation file reader (checked against the bytes it holds) and the cache of read files.
#include "anim/clip_cache.h"

#include "core/byte_hash.h"

#include "core/mem_file.h"
#include "core/text_format.h"

#include <cmath>
#include <cstdio>

namespace
{
// Bytes per key in the file: the time and three floats.
constexpr size_t kKeySize = 16;

// Reads a key count and checks that the keys fit in what is left of the file; the error text when
// the count is cut off or too large. A count of 0 or less means no track.
bool ReadKeyCount(CMemFile& f, const std::string& path, const char* kind, int block, int32_t& count,
                  std::string& error)
{
    if (f.Read(&count, 1) != 1)
    {
        error = FormatText("Animation file %s ends inside the %s key count of bone block %d.", path.c_str(), kind,
                       block);
        return false;
    }
    if (count > 0 && static_cast<uint64_t>(count) * kKeySize > f.Remaining())
    {
        error = FormatText("Animation file %s: bone block %d announces %d %s keys, more than its remaining "
                       "%zu bytes hold.",
                       path.c_str(), block, static_cast<int>(count), kind, f.Remaining());
        return false;
    }
    return true;
}

// count keys (time in frames, three floats) as graph nodes; make turns the floats into a value.
// A key whose time is not a finite number is read past and counted in dropped: a time that is not
// a number sorts after every other and an infinite one makes the end of the track infinite, so
// the track would never loop or stop, and a key at minus infinity would turn the first segment's
// fraction into infinity / infinity.
template <typename NODE, typename MAKE>
std::vector<NODE> ReadNodes(CMemFile& f, int32_t count, float frames_per_second, MAKE make, size_t& dropped)
{
    std::vector<NODE> keys;
    keys.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int32_t i = 0; i < count; ++i)
    {
        float k[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        f.Read(k, 4); // the count check guarantees the bytes
        const float time = k[0] / frames_per_second;
        if (!std::isfinite(time))
        {
            ++dropped;
            continue;
        }
        keys.emplace_back();
        keys.back().time = time;
        keys.back().value = make(k[1], k[2], k[3]);
    }
    return keys;
}
} // namespace

void CClipData::Read(const std::string& path, CMemFile& f, float frames_per_second)
{
    std::vector<ROTATION_KEYS> rotations;
    ReadBlocks(path, f, frames_per_second, rotations);
    size_t count = 0;
    for (const ROTATION_KEYS& keys : rotations)
        count += keys.empty() ? 0 : 1;
    if (count == 0)
        return;
    rotation_graphs = std::make_unique<CCurveGraphSlerp[]>(count);
    CCurveGraphSlerp* graph = rotation_graphs.get();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!rotations[i].empty())
        {
            graph->AddKeys(std::move(rotations[i]));
            blocks[i].rotations = graph++;
        }
}

void CClipData::ReadBlocks(const std::string& path, CMemFile& f, float frames_per_second,
                           std::vector<ROTATION_KEYS>& rotations)
{
    uint16_t bonecount = 0;
    if (f.Read(&total_time, 1) != 1 || f.Read(&bonecount, 1) != 1)
    {
        stopped = true;
        error = FormatText("Animation file %s ends inside its header.", path.c_str());
        return;
    }
    for (int block = 0; block < bonecount; ++block)
    {
        BLOCK b;
        int32_t count = 0;
        if (f.Read(&b.bone_id, 1) != 1)
        {
            stopped = true;
            error =
                FormatText("Animation file %s ends inside the bone id of bone block %d.", path.c_str(), block);
            return;
        }
        stop_bone_id = b.bone_id;
        if (!ReadKeyCount(f, path, "position", block, count, error))
        {
            stopped = stop_has_bone_id = true;
            return;
        }
        size_t dropped = 0; // counted for the clip once the block is complete
        // A track whose keys were all dropped is no track, as one with a count of 0.
        using POSITION_NODE = CCurveGraphLinear<vec>::GRAPH_NODE;
        std::vector<POSITION_NODE> positions = ReadNodes<POSITION_NODE>(
            f, count, frames_per_second, [](float x, float y, float z) { return vec(x, y, z); }, dropped);
        if (!positions.empty())
        {
            b.positions = std::make_unique<CCurveGraphLinear<vec>>();
            b.positions->AddKeys(std::move(positions));
        }
        if (!ReadKeyCount(f, path, "rotation", block, count, error))
        {
            stopped = stop_has_bone_id = true;
            return;
        }
        rotations.push_back(
            ReadNodes<CCurveGraphSlerp::GRAPH_NODE>(f, count, frames_per_second, QuatFromXYZ, dropped));
        blocks.push_back(std::move(b));
        dropped_keys += dropped;
    }
}

CClipCache& CClipCache::Instance()
{
    static CClipCache cache;
    return cache;
}

std::shared_ptr<CClipData> CClipCache::Get(const std::string& path, float frames_per_second)
{
    CMemFile f(path.c_str());
    if (f.IsError())
        return nullptr;
    const uint64_t hash = HashBytes(f.Data(), f.Size());

    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = clips.begin(); it != clips.end();)
        it = it->second.data.expired() ? clips.erase(it) : std::next(it);
    ENTRY& entry = clips[path];
    if (std::shared_ptr<CClipData> shared = entry.data.lock())
        if (entry.size == f.Size() && entry.hash == hash)
            return shared;
    // Not make_shared: the keys are freed with the last holder, not with the last weak reference.
    std::shared_ptr<CClipData> data(new CClipData);
    data->Read(path, f, frames_per_second);
    entry.size = f.Size();
    entry.hash = hash;
    entry.data = data;
    return data;
}

size_t CClipCache::GetLiveCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    size_t live = 0;
    for (const auto& entry : clips)
        live += entry.second.data.expired() ? 0 : 1;
    return live;
}
