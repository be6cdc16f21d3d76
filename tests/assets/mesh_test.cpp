// The mesh classes without a GPU: the name rule of CreateMesh, skinned influence unpacking (with
// gaps in the flags repaired), node rotations, and the arrays FreeData gives back.
#include "core/mem_file.h"
#include "assets/material.h"
#include "assets/mesh_collision.h"
#include "assets/mesh_factory.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/mesh_ngs.h"
#include "model_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace fixtures;

namespace
{
// A mesh record read from bytes with two materials and four bones, no GPU.
struct MeshReader
{
    // Files are written through dir and then opened by bare name, so the temporary directory has
    // to be the working directory while the reader is in use.
    TempDir dir;
    MATERIAL materials[2];
    // Points into the materials array of this same object. Meshes keep such pointers, so the
    // reader must outlive the meshes it returned, and a copied reader would still point at the
    // array of the first one.
    MESH_CONTEXT context;

    MeshReader()
    {
        context.path = "mesh.bin";
        context.materials = materials;
        context.materialCount = 2;
        // Bones 0 to 3 exist, so a packed influence of 4.0 (bone 3, full weight) is the highest
        // value that loads.
        context.boneCount = 4;
        context.upload = false;
    }

    // Writes the bytes over any previous mesh.bin and parses them from the start. A refused record
    // comes back as a null pointer. The file object ends with this call, before the caller looks
    // at the mesh.
    std::unique_ptr<CMeshBase> Read(const std::string& bytes, bool skinned)
    {
        dir.WriteFile("mesh.bin", bytes);
        CMemFile f("mesh.bin");
        return CreateMesh(f, context, skinned);
    }
};

// A skinned record "s" with one vertex whose influence flags and packed values are given raw.
std::string OneSkinnedVertex(uint8_t flags, std::vector<float> packed)
{
    // The caller must pass one packed value for each set bit among the low four flags, lowest bit
    // first. With too few, the reader would take the triangle count for part of an influence.
    CBinaryWriter w;
    w.PutString("s");
    w.PutU16(1); // material
    w.PutU16(1); // vertices
    // Position x, y, z, then u and v: the 20 bytes before the flags.
    for (float f : {1.0f, 2.0f, 3.0f, 0.25f, 0.75f})
        w.PutFloat(f);
    w.PutU8(flags);
    for (float p : packed)
        w.PutFloat(p);
    w.PutU16(1);
    // All three corners name vertex 0, the one valid index when there is a single vertex.
    const TRIANGLE t = Tri(0, 0, 0);
    w.PutRaw(&t, sizeof t);
    return w.Str();
}
} // namespace

// A special name beats the skinned flag, which decides between GEOM and GEOM_SKINNED for the other
// names. Matching starts at the first character and respects case, so zamek, &CC and x&cc are
// ordinary. PHYS_ alone is not enough: PHYS_B and PHYS_Sphere match while PHYS_ and PHYS_X do not.
TEST(MeshFactory, NameAndBoneCountChooseTheClass)
{
    struct
    {
        const char* name;
        bool skinned;
        MESH_KIND kind;
    } cases[] = {
        {"PHYS_B", false, MESH_KIND::NGS},
        {"PHYS_Box", true, MESH_KIND::NGS},
        {"PHYS_Sphere", false, MESH_KIND::NGS},
        {"PHYS_", false, MESH_KIND::GEOM},
        {"PHYS_X", false, MESH_KIND::GEOM},
        {"ZAMEK", false, MESH_KIND::NGS},
        {"ZAMEK_01", true, MESH_KIND::NGS},
        {"zamek", false, MESH_KIND::GEOM},
        {"ZAME", false, MESH_KIND::GEOM},
        {"SEDADLO1", false, MESH_KIND::NGS},
        {"MOTOR", true, MESH_KIND::NGS},
        {"MOTO", true, MESH_KIND::GEOM_SKINNED},
        {"VYFUK_L", true, MESH_KIND::NGS},
        {"&cc", false, MESH_KIND::COLLISION},
        {"&cc_hull", true, MESH_KIND::COLLISION},
        {"&bc_3", false, MESH_KIND::COLLISION},
        {"&cb", false, MESH_KIND::GEOM},
        {"&c", true, MESH_KIND::GEOM_SKINNED},
        {"&CC", false, MESH_KIND::GEOM},
        {"x&cc", false, MESH_KIND::GEOM},
        {"", false, MESH_KIND::GEOM},
        {"", true, MESH_KIND::GEOM_SKINNED},
        {"body", false, MESH_KIND::GEOM},
        {"body", true, MESH_KIND::GEOM_SKINNED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshKindForName(c.name, c.skinned), c.kind) << '"' << c.name << "\" skinned " << c.skinned;
}

TEST(MeshFactory, CollisionKindFollowsTheName)
{
    MeshReader reader;
    for (const char* name : {"&cc", "&cc_hull", "&bc", "&bc_3"})
    {
        MODEL_RECORD record;
        // Material 1 rather than the default 0, so the pointer check below would notice an index
        // that was never read.
        record.meshes = {CollisionMesh(name, 1)};
        // The mesh record alone: skip the 13-byte header.
        const std::string bytes = Bytes(record).substr(13);
        std::unique_ptr<CMeshBase> mesh = reader.Read(bytes, false);
        ASSERT_TRUE(mesh) << name;
        ASSERT_EQ(mesh->Kind(), MESH_KIND::COLLISION);
        // The kind was asserted just above, because this cast would be undefined on another class.
        const auto* c = static_cast<const CMeshCollision*>(mesh.get());
        EXPECT_EQ(c->GetKind(), name[1] == 'b' ? 1 : 0) << name;
        EXPECT_EQ(c->GetMaterial(), &reader.materials[1]);
    }
}

// A packed value is bone plus weight, with the weight in the fraction: 2.75 is bone 2 at 0.75.
// Full weight leaves no fraction, so a whole number k means bone k - 1 at weight 1, and 5.0 gives
// bone 4. No bone count is passed in, so the range check belongs to the mesh reader.
TEST(MeshSkinned, PackedInfluencesUnpack)
{
    struct
    {
        unsigned mask;
        // Indexed by slot with the gaps included, whereas a file stores the values without gaps.
        float packed[4];
        float weights[4];
        float bones[4];
    } cases[] = {
        {3, {2.75f, 5.0f}, {0.75f, 1.0f}, {2, 4}},                 // full weight stored as bone + 1
        {1, {4.0f}, {1.0f}, {3}},                                  // k.0 is bone k - 1
        {3, {0.5f, 1.5f}, {0.5f, 0.5f}, {0, 1}},                   // bone 0 with a fraction
        {0, {7.5f, 7.5f, 7.5f, 7.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}}, // no slot: zeros
        {15, {0.25f, 1.25f, 2.25f, 3.25f}, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}},
        {1, {1.0f}, {1.0f}, {0}}, // bone 0, full weight
        // Gaps: each announced slot is unpacked where it was read.
        {2, {0, 2.5f}, {0, 0.5f}, {0, 2}},
        {5, {1.25f, 0, 3.0f}, {0.25f, 0, 1.0f}, {1, 0, 2}},
        {8, {0, 0, 0, 3.5f}, {0, 0, 0, 0.5f}, {0, 0, 0, 3}},
    };
    for (const auto& c : cases)
    {
        float weights[4], bones[4];
        UnpackInfluences(c.packed, c.mask, weights, bones);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(weights[k], c.weights[k], kFloatTolerance) << "mask " << c.mask << " slot " << k;
            // Bone numbers are whole floats, so they can be compared exactly.
            EXPECT_EQ(bones[k], c.bones[k]) << "mask " << c.mask << " slot " << k;
        }
    }
}

// Here the values lie one after another as in a file, and the reader spreads them over the set
// bits. Flags 10 with 1.0 and 4.0 fill slot 1 with bone 0 and slot 3 with bone 3, both at weight
// 1.
TEST(MeshSkinned, FlagsWithGapsAreReadIntoTheirSlots)
{
    struct
    {
        uint8_t flags;
        std::vector<float> packed;
        float weights[4];
        float bones[4];
    } cases[] = {
        {3, {2.75f, 4.0f}, {0.75f, 1.0f, 0, 0}, {2, 3, 0, 0}},
        {2, {2.5f}, {0, 0.5f, 0, 0}, {0, 2, 0, 0}},
        {5, {1.25f, 3.75f}, {0.25f, 0, 0.75f, 0}, {1, 0, 3, 0}},
        {10, {1.0f, 4.0f}, {0, 1.0f, 0, 1.0f}, {0, 0, 0, 3}},
        {0x13, {0.5f, 1.5f}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, // bit 4 carries nothing
        {0, {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        MeshReader reader;
        std::unique_ptr<CMeshBase> mesh = reader.Read(OneSkinnedVertex(c.flags, c.packed), true);
        ASSERT_TRUE(mesh) << "flags " << int(c.flags);
        const auto* s = static_cast<const CMeshGeomSkinned*>(mesh.get());
        ASSERT_EQ(s->GetVertexCount(), 1);
        const VERTEX_SKINNED& v = s->GetVertices()[0];
        EXPECT_EQ(v.x, 1.0f);
        // The last of the five floats before the flags byte; together with x, the first, it shows
        // that the vertex was read in step.
        EXPECT_EQ(v.v, 0.75f);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(v.weights[k], c.weights[k], kFloatTolerance)
                << "flags " << int(c.flags) << " slot " << k;
            EXPECT_EQ(v.bones[k], c.bones[k]) << "flags " << int(c.flags) << " slot " << k;
        }
        // One float too many or too few would shift this count, for instance if bit 4 of 0x13 were
        // taken for a third influence.
        EXPECT_EQ(s->GetTriangleCount(), 1) << "the triangles after the influences are read in step";
        EXPECT_EQ(s->GetMaterial(), &reader.materials[1]);
    }
}

TEST(MeshSkinned, InfluencesNamingNoBoneAreRefused)
{
    // Converting nan, an infinity or 1e30 to int is undefined in C++, so such values have to be
    // refused while they are still floats.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Four bones: 0.0 would be bone -1, 4.5 bone 4, 5.0 bone 4, negatives below 0.
    for (float packed : {0.0f, 4.5f, 5.0f, -0.5f, -3.0f, nan, inf, -inf, 1e30f})
    {
        // A fresh reader per value gives a fresh log, so the message found belongs to this value.
        MeshReader reader;
        EXPECT_FALSE(reader.Read(OneSkinnedVertex(1, {packed}), true)) << packed;
        EXPECT_NE(Log(reader.dir).find("names no bone"), std::string::npos) << packed;
    }
    MeshReader reader;
    EXPECT_TRUE(reader.Read(OneSkinnedVertex(1, {4.0f}), true)) << "bone 3 of 4 with full weight";
}

TEST(MeshSkinned, InfluencesCutShortAreRefused)
{
    const std::string good = OneSkinnedVertex(15, {1.5f, 1.5f, 1.5f, 1.5f});
    // Cut inside the last influence of the vertex.
    MeshReader reader;
    // Name with its terminator, material, vertex count, five floats, flags byte and four packed
    // floats make 43 bytes. Cutting to 42 leaves three bytes of the last float.
    const size_t influencesEnd = 2 + 2 + 2 + 20 + 1 + 16;
    EXPECT_FALSE(reader.Read(good.substr(0, influencesEnd - 1), true));
    EXPECT_NE(Log(reader.dir).find("data end"), std::string::npos) << Log(reader.dir);
}

// The file holds x, y and z, and w is rebuilt as the negative root of 1 minus their squares: y =
// 0.7071 leaves 0.5, so w = -0.7071. For 0.8 and 0.8 the squares add up to 1.28, the remainder is
// negative, and w becomes 0 where a plain root would give nan.
TEST(MeshNGS, RotationComesFromThreeFloats)
{
    struct
    {
        vec4 stored; // x, y, z as written
        vec4 rotation;
    } cases[] = {
        {vec4(0, 0, 0, 0), vec4(0, 0, 0, -1)},                               // identity
        {vec4(0, 0.70710678f, 0, 0), vec4(0, 0.70710678f, 0, -0.70710678f)}, // 90 degrees about Y
        {vec4(0.8f, 0.8f, 0, 0), vec4(0.8f, 0.8f, 0, 0)},                    // w restored as 0
    };
    for (const auto& c : cases)
    {
        CBinaryWriter w;
        w.PutString("PHYS_B_1");
        for (float f : {9.0f, 9.0f, 9.0f, -9.0f, -9.0f, -9.0f}) // box corners, ignored
            w.PutFloat(f);
        w.PutFloat(c.stored.x);
        w.PutFloat(c.stored.y);
        w.PutFloat(c.stored.z);
        MeshReader reader;
        std::unique_ptr<CMeshBase> mesh = reader.Read(w.Str(), true);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->Kind(), MESH_KIND::NGS);
        mat4 expected;
        expected.SetRotation(c.rotation);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(mesh->GetTransform().m[i], expected.m[i], kFloatTolerance) << i;
        // The corners written above are not zero, so a box leaking into the transform would show
        // here.
        EXPECT_EQ(mesh->GetTransform().GetTranslation().Length(), 0.0f);
    }
    // (0, 0, 0) gives exactly the identity.
    CBinaryWriter w;
    w.PutString("ZAMEK");
    for (int i = 0; i < 9; ++i)
        w.PutFloat(i < 6 ? 5.0f : 0.0f);
    MeshReader reader;
    std::unique_ptr<CMeshBase> mesh = reader.Read(w.Str(), false);
    ASSERT_TRUE(mesh);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(mesh->GetTransform().m[i], mat4().m[i], kFloatTolerance);
    // Cut inside the nine floats.
    MeshReader cut;
    // Six bytes of name and 36 of floats make 42; at 41 the last rotation float is incomplete.
    EXPECT_FALSE(cut.Read(w.Str().substr(0, w.Size() - 1), false));
}

TEST(MeshData, FreeDataGivesTheArraysBack)
{
    MeshReader reader;
    MODEL_RECORD record;
    record.meshes = {StaticMesh("a", 1)};
    std::unique_ptr<CMeshBase> mesh = reader.Read(Bytes(record).substr(13), false);
    ASSERT_TRUE(mesh);
    auto* g = static_cast<CMeshGeom*>(mesh.get());
    EXPECT_EQ(g->GetVertices().size(), 3u);
    g->FreeData();
    EXPECT_TRUE(g->GetVertices().empty());
    EXPECT_TRUE(g->GetTriangles().empty());
    EXPECT_EQ(g->GetTriangleCount(), 1) << "the counts stay for drawing";
    EXPECT_FALSE(g->CreateGeometry()) << "nothing to upload once the data are gone";

    record.meshes = {CollisionMesh("&cc", 1)};
    // Assigning the new mesh destroys the static one, so g must not be used from here on.
    mesh = reader.Read(Bytes(record).substr(13), false);
    ASSERT_TRUE(mesh);
    mesh->FreeData();
    EXPECT_TRUE(static_cast<CMeshCollision*>(mesh.get())->GetPositions().empty());
    EXPECT_TRUE(static_cast<CMeshCollision*>(mesh.get())->GetIndices().empty());
}

TEST(MeshData, NameIsCutToSixtyThreeBytes)
{
    CMeshNGS node;
    node.SetName(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(node.GetName()), std::string(63, 'x'));
    MeshReader reader;
    // The literal becomes a string of its characters without the closing zero, so the name has no
    // end in the file.
    EXPECT_FALSE(reader.Read("ZAMEK_no_terminator", false)) << "a name running to the end of the data";
    EXPECT_NE(Log(reader.dir).find("data end inside a mesh name"), std::string::npos);
}
