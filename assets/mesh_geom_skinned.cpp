// Skinned mesh: its variable-length vertices, decoded in place from the file content in one pass,
// the influence unpacking and its attribute layout; the rest is CMeshTriangles.
#include "assets/mesh_geom_skinned.h"

#include "core/mem_file.h"
#include "assets/vertex_array.h"

#include <cmath>
#include <cstring>

namespace
{
// Position and texture coordinates (20 bytes), then the flags byte; the influences follow.
constexpr size_t kHeadBytes = 5 * sizeof(float);
constexpr size_t kMinSkinnedVertexSize = kHeadBytes + 1;
constexpr unsigned kSlotBits = 0x0F; // bits 0-3 announce the four influence slots; higher bits carry nothing

// Four influence slots side by side (GCC/Clang vector extensions: one SSE register on x86-64).
using FLOAT4 = float __attribute__((vector_size(16)));
using INT4 = int32_t __attribute__((vector_size(16)));

// For each slot mask: the bytes of its influences, per slot the byte offset of its value among them
// (each announced slot's value goes to that slot, also when lower bits are clear), and the
// announced slots as all-ones lanes.
struct SLOT_LAYOUT
{
    uint8_t bytes;
    uint8_t offset[4];
    INT4 lanes;
};
SLOT_LAYOUT MakeLayout(unsigned mask)
{
    SLOT_LAYOUT layout{0, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (unsigned k = 0; k < 4; ++k)
        if (mask & (1u << k))
        {
            layout.offset[k] = layout.bytes;
            layout.bytes = static_cast<uint8_t>(layout.bytes + sizeof(float));
            layout.lanes[k] = -1;
        }
    return layout;
}
const SLOT_LAYOUT kLayouts[16] = {
    MakeLayout(0),  MakeLayout(1),  MakeLayout(2),  MakeLayout(3),  MakeLayout(4),  MakeLayout(5),
    MakeLayout(6),  MakeLayout(7),  MakeLayout(8),  MakeLayout(9),  MakeLayout(10), MakeLayout(11),
    MakeLayout(12), MakeLayout(13), MakeLayout(14), MakeLayout(15),
};

// The announced slots' values, 0 elsewhere. Files fill the slots from bit 0 upwards (masks 0, 1, 3,
// 7, 15): those are one 16-byte load where that many bytes remain; gaps go slot by slot.
FLOAT4 Gather(const uint8_t* p, unsigned mask, size_t left)
{
    const SLOT_LAYOUT& layout = kLayouts[mask];
    if ((mask & (mask + 1)) == 0 && left >= sizeof(FLOAT4))
    {
        INT4 bits;
        std::memcpy(&bits, p, sizeof bits);
        bits &= layout.lanes;
        FLOAT4 packed;
        std::memcpy(&packed, &bits, sizeof packed);
        return packed;
    }
    float slots[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (unsigned k = 0; k < 4; ++k)
        if (mask & (1u << k))
            std::memcpy(&slots[k], p + layout.offset[k], sizeof(float));
    FLOAT4 packed;
    std::memcpy(&packed, slots, sizeof packed);
    return packed;
}

// The bytes of the influences a slot mask announces: four per set bit, from a nibble table.
size_t InfluenceBytes(unsigned mask)
{
    constexpr uint64_t kBitCounts = 0x4332322132212110ull; // nibble m: the set bits of m
    return static_cast<size_t>((kBitCounts >> (mask * 4)) & 0xF) * sizeof(float);
}

FLOAT4 AsFloat(INT4 bits)
{
    FLOAT4 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

INT4 AsInt(FLOAT4 value)
{
    INT4 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool AnyLane(INT4 lanes)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(AsFloat(lanes)) != 0;
#else
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
#endif
}

} // namespace

void UnpackInfluences(const float packed[4], unsigned slotMask, float weights[4], float bones[4])
{
    for (int k = 0; k < 4; ++k)
    {
        weights[k] = 0.0f;
        bones[k] = 0.0f;
        if (!(slotMask & (1u << k)))
            continue;
        const float bone = std::floor(packed[k]);
        float weight = packed[k] - bone;
        float index = bone;
        if (weight == 0.0f)
        {
            // A full weight is stored as bone + 1.
            weight = 1.0f;
            index -= 1.0f;
        }
        weights[k] = weight;
        bones[k] = index;
    }
}

template <> MESH_KIND CMeshTriangles<VERTEX_SKINNED>::Kind() const
{
    return MESH_KIND::GEOM_SKINNED;
}

template <> bool CMeshTriangles<VERTEX_SKINNED>::ReadVertices(CMemFile& f, const MESH_CONTEXT& context)
{
    uint16_t v = 0;
    if (!ReadCount(f, context, "vertices", kMinSkinnedVertexSize, 2, v))
        return false;
    // An influence names a bone of the model exactly when its packed value p lies in (0, bones]:
    // p in (b, b + 1) is bone b, p = b + 1 is bone b with full weight; NaN fails both tests. In that
    // range truncation is floor, so the unpacking below gives what UnpackInfluences gives.
    const FLOAT4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const INT4 oneBits = {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}; // 1.0f
    const float bones = static_cast<float>(context.boneCount);
    const FLOAT4 top = {bones, bones, bones, bones};
    const uint8_t* const start = f.Peek();
    const uint8_t* const end = start + f.Remaining();
    const uint8_t* p = start;
    vertices.clear();
    vertices.reserve(v);
    for (unsigned i = 0; i < v; ++i)
    {
        const size_t left = static_cast<size_t>(end - p);
        if (left < kMinSkinnedVertexSize)
            return Fail(context, "data end inside vertex %u", i);
        const unsigned mask = p[kHeadBytes] & kSlotBits;
        const size_t bytes = InfluenceBytes(mask);
        if (left - kMinSkinnedVertexSize < bytes)
            return Fail(context, "data end inside the influences of vertex %u", i);
        // Written in place: a record built aside and copied in would be read back before its
        // scalar stores have landed.
        VERTEX_SKINNED& out = vertices.emplace_back();
        std::memcpy(&out.x, p, kHeadBytes);
        const FLOAT4 packed = Gather(p + kMinSkinnedVertexSize, mask, left - kMinSkinnedVertexSize);
        p += kMinSkinnedVertexSize + bytes;
        const INT4 announced = kLayouts[mask].lanes;
        if (AnyLane(announced & ~((packed > zero) & (packed <= top))))
        {
            for (unsigned k = 0; k < 4; ++k)
                if (announced[k] && !(packed[k] > 0.0f && packed[k] <= bones))
                    return Fail(context, "vertex %u: influence %g names no bone of the %u", i,
                                static_cast<double>(packed[k]), context.boneCount);
        }
        // Below the bone's integer the value is bone + weight; on it, the previous bone with full
        // weight. Both differences are exact, so these are UnpackInfluences' results. Slots
        // without an influence get weight 0 and bone 0.
        const FLOAT4 whole = __builtin_convertvector(__builtin_convertvector(packed, INT4), FLOAT4);
        const FLOAT4 index = whole - AsFloat((whole == packed) & oneBits);
        const INT4 weights = AsInt(packed - index) & announced;
        const INT4 indices = AsInt(index) & announced;
        std::memcpy(out.weights, &weights, sizeof out.weights);
        std::memcpy(out.bones, &indices, sizeof out.bones);
    }
    f.Skip(static_cast<size_t>(p - start));
    vertex_count = v;
    return true;
}

template <> void CMeshTriangles<VERTEX_SKINNED>::Upload(OGL_VERTEX_ARRAY& target) const
{
    target.CreateSkinned(vertex_count, vertices.data(), triangle_count, triangles.data());
}
