// Collision shape: positions and indices, CPU only.
#include "assets/mesh_collision.h"

#include "core/mem_file.h"

#include <cstring>

// The body is read in file order: material index, counted positions, counted indices. The name
// must already be set.
bool CMeshCollision::Load(CMemFile& f, const MESH_CONTEXT& context)
{
    kind = std::strncmp(name, "&bc", 3) == 0 ? 1 : 0;
    if (!ReadMaterial(f, context, material))
        return false;
    uint16_t v = 0;
    // The 2 trailing bytes are the index count that must follow the positions.
    if (!ReadCount(f, context, "positions", sizeof(vec), 2, v))
        return false;
    positions.assign(v, vec());
    if (f.Read(positions.data(), v) != v)
        return Fail(context, "data end inside the positions");
    vertex_count = v;
    uint16_t n = 0;
    if (!ReadCount(f, context, "indices", sizeof(uint16_t), 0, n))
        return false;
    indices.assign(n, 0);
    if (f.Read(indices.data(), n) != n)
        return Fail(context, "data end inside the indices");
    // With 8 vertices, indices 0 to 7 pass and 8 fails; with none, any index fails.
    for (uint16_t i = 0; i < n; ++i)
        if (indices[i] >= vertex_count)
            return Fail(context, "index %u is vertex %u of %u", i, indices[i], vertex_count);
    index_count = n;
    return true;
}

void CMeshCollision::FreeData()
{
    // Swapping with an empty temporary releases the capacity, which clear() would keep.
    std::vector<vec>().swap(positions);
    std::vector<uint16_t>().swap(indices);
}
