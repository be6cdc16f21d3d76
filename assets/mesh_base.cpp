// Name handling and the checks every mesh body shares.
#include "assets/mesh_base.h"

#include "core/log.h"
#include "core/mem_file.h"
#include "assets/material.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Eight triangle indices side by side (GCC/Clang vector extensions: one SSE register on x86-64).
using INDEX8 = uint16_t __attribute__((vector_size(16)));
} // namespace

// Cuts text to kNameSize - 1 bytes so the terminator fits; text must not be null.
void CMeshBase::SetName(const char* text)
{
    const size_t take = std::min(std::strlen(text), kNameSize - 1);
    std::memcpy(name, text, take);
    name[take] = '\0';
}

// Returns false in every case, so a caller can log and leave in one statement. A message over 255
// characters is cut.
bool CMeshBase::Fail(const MESH_CONTEXT& context, const char* format, ...) const
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    CLog::Instance().Error(" - %s: mesh %s: %s", context.path, name, message);
    return false;
}

// On success material points into context.materials, so that array must stay in place while the
// pointer is used; on failure it is null.
bool CMeshBase::ReadMaterial(CMemFile& f, const MESH_CONTEXT& context, MATERIAL*& material) const
{
    material = nullptr;
    uint16_t index = 0;
    if (f.Read(&index, 1) != 1)
        return Fail(context, "data end inside the material index");
    if (index >= context.materialCount || !context.materials)
        return Fail(context, "material index %u out of range (%u materials)", index, context.materialCount);
    material = &context.materials[index];
    return true;
}

bool CMeshBase::ReadCount(CMemFile& f, const MESH_CONTEXT& context, const char* what, size_t recordSize,
                          size_t trailing, uint16_t& count) const
{
    count = 0;
    uint16_t n = 0;
    if (f.Read(&n, 1) != 1)
        return Fail(context, "data end inside the %s count", what);
    // Checked before the caller allocates or reads records, so a count the data cannot hold is
    // refused early. trailing is the number of bytes that must still follow the records. A 16-bit
    // count keeps the product small.
    const size_t needed = static_cast<size_t>(n) * recordSize + trailing;
    if (needed > f.Remaining())
        return Fail(context, "%u %s need at least %zu bytes, %zu left", n, what, needed, f.Remaining());
    count = n;
    return true;
}

// count stays 0 until every index has passed; after a failure triangles may still hold the records
// that were read.
bool CMeshBase::ReadTriangles(CMemFile& f, const MESH_CONTEXT& context, uint16_t vertexCount,
                              std::vector<TRIANGLE>& triangles, uint16_t& count) const
{
    count = 0;
    uint16_t n = 0;
    if (!ReadCount(f, context, "triangles", sizeof(TRIANGLE), 0, n))
        return false;
    triangles.assign(n, TRIANGLE());
    if (f.Read(triangles.data(), n) != n)
        return Fail(context, "data end inside the triangles");
    // All indices against the vertex count eight at a time over the block; only a file that fails
    // is searched for the first triangle to name.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(triangles.data());
    // The block is scanned as one flat run of 16-bit indices, which relies on TRIANGLE being
    // exactly three of them without padding.
    const size_t indices = static_cast<size_t>(n) * 3;
    // Without vertices every index is out of range. This case is kept apart because vertexCount -
    // 1 would wrap to 65535 and let them all pass.
    bool outside = vertexCount == 0 && indices > 0;
    if (vertexCount > 0)
    {
        const uint16_t last = static_cast<uint16_t>(vertexCount - 1);
        const INDEX8 limit = {last, last, last, last, last, last, last, last};
        INDEX8 over = {0, 0, 0, 0, 0, 0, 0, 0};
        size_t i = 0;
        // Five triangles give 15 indices: one block of eight here, the other seven in the tail
        // loop below.
        for (; i + 8 <= indices; i += 8)
        {
            INDEX8 block;
            std::memcpy(&block, raw + i * sizeof(uint16_t), sizeof block);
            // The comparison sets a lane to all ones where the index exceeds last. Gathering the
            // lanes with OR avoids a branch per block, and a single set bit at the end means
            // failure.
            over |= reinterpret_cast<INDEX8>(block > limit);
        }
        uint64_t halves[2];
        std::memcpy(halves, &over, sizeof halves);
        outside = (halves[0] | halves[1]) != 0;
        for (; i < indices; ++i)
        {
            uint16_t index;
            std::memcpy(&index, raw + i * sizeof index, sizeof index);
            outside = outside || index > last;
        }
    }
    if (outside)
        for (uint16_t t = 0; t < n; ++t)
            for (uint16_t index : triangles[t].index)
                if (index >= vertexCount)
                    return Fail(context, "triangle %u uses vertex %u of %u", t, index, vertexCount);
    count = n;
    return true;
}
