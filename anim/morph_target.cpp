// The ".xq2morph" reader: "XQ2MO", version 0.1, target count, vertex count, the data in one block.
#include "anim/morph_target.h"

#include "core/log.h"
#include "core/mem_file.h"

#include <cstring>

namespace
{
// Loads morph targets by checking the header field by field and copying the floats only when the
// size they need is present. Each refusal closes the file and leaves the data null, because Load
// releases the old block before it opens anything.
const char kMagic[5] = {'X', 'Q', '2', 'M', 'O'};
constexpr int kMajorVersion = 0;
constexpr int kMinorVersion = 1;
constexpr size_t kFloatsPerElement = 4;
} // namespace

bool CMorphTargetData::Load(const char* path, uint16_t expectedVertexCount)
{
    CLog& log = CLog::Instance();
    log.Info("Adding morph target file %s ...", path);
    Release();
    target_count = 0;
    vertex_count = 0;
    float_count = 0;
    CMemFile f(path);
    if (f.IsError())
    {
        log.Error(" - File not fount");
        return false;
    }
    char header[5] = {0, 0, 0, 0, 0};
    // The magic has no terminating zero, so exactly five bytes are compared.
    if (f.Read(header, 5) != 5 || std::memcmp(header, kMagic, 5) != 0)
    {
        log.Error(" - Not a morph target file");
        f.Close();
        return false;
    }
    uint8_t version[2] = {0, 0};
    if (f.Read(version, 2) != 2)
    {
        log.Error(" - %s: data end inside the header", path);
        f.Close();
        return false;
    }
    if (version[0] != kMajorVersion || version[1] != kMinorVersion)
    {
        log.Error(" - bad version (this: %d.%d -> supported: %d.%d)", version[0], version[1], kMajorVersion,
                  kMinorVersion);
        f.Close();
        return false;
    }
    int32_t targets = 0;
    uint16_t vertices = 0;
    if (f.Read(&targets, 1) != 1 || f.Read(&vertices, 1) != 1)
    {
        log.Error(" - %s: data end inside the header", path);
        f.Close();
        return false;
    }
    // Must precede the cast to size_t below, where a negative count would turn into a huge one.
    if (targets < 0 || targets > kMaxTargets)
    {
        log.Error(" - %s: target count %d outside 0 to %d", path, targets, kMaxTargets);
        f.Close();
        return false;
    }
    // Stored before the vertex check, so a controller built after a mismatch still gets this many
    // weights.
    target_count = targets;
    vertex_count = vertices;
    if (vertices != expectedVertexCount)
    {
        log.Error(" - vertex count doesn't match, %d != %d", vertices, expectedVertexCount);
        f.Close();
        return false;
    }
    const size_t elements = static_cast<size_t>(vertices) * static_cast<size_t>(targets);
    // 100 vertices and 3 targets give 300 elements, 1200 floats, 4800 bytes. The largest case,
    // 65535 vertices and 20 targets, is about 21 million bytes and fits even a 32-bit size_t.
    const size_t count = elements * kFloatsPerElement;
    // Only a shortage is refused; bytes beyond the announced floats are ignored.
    if (count * sizeof(float) > f.Remaining())
    {
        log.Error(" - %s: %zu floats announced, %zu bytes left", path, count, f.Remaining());
        f.Close();
        return false;
    }
    // With no vertices or no targets the data stays null and Load still succeeds, so null alone
    // does not signal failure.
    if (count > 0)
    {
        data.reset(new float[count]());
        f.ReadBytes(data.get(), count * sizeof(float)); // the check above guarantees the bytes
    }
    float_count = count;
    f.Close();
    return true;
}

void CMorphTargetData::Release()
{
    data.reset();
}
