// Name handling and the checks every mesh body shares.
#include "assets/mesh_base.h"

#include "core/log.h"
#include "core/mem_file.h"
#include "assets/material.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void CMeshBase::SetName(const char* text)
{
    const size_t take = std::min(std::strlen(text), kNameSize - 1);
    std::memcpy(name, text, take);
    name[take] = '\0';
}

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
    const size_t needed = static_cast<size_t>(n) * recordSize + trailing;
    if (needed > f.Remaining())
        return Fail(context, "%u %s need at least %zu bytes, %zu left", n, what, needed, f.Remaining());
    count = n;
    return true;
}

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
    for (uint16_t t = 0; t < n; ++t)
        for (uint16_t index : triangles[t].index)
            if (index >= vertexCount)
                return Fail(context, "triangle %u uses vertex %u of %u", t, index, vertexCount);
    count = n;
    return true;
}
