// CMODEL::Load without GPU resources: header refusals, mesh dispatch and grouping, materials, bones,
// round trips through the model writer, and the hardened reader (long names, bad indices, huge
// counts, truncation at every byte).
#include "anim/animated_skeleton.h"
#include "assets/material.h"
#include "assets/mesh_collision.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/mesh_ngs.h"
#include "assets/model.h"
#include "model_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;

namespace
{
const char* kFile = "m.xq2";

// Writes the bytes under kFile and loads them by that relative name without GPU resources, so no
// GL context is needed. The caller keeps dir alive, because the log is read from it afterwards.
bool LoadBytes(const TempDir& dir, CMODEL& model, const std::string& bytes)
{
    dir.WriteFile(kFile, bytes);
    return model.Load(kFile, MODEL_LOAD::CPU_ONLY);
}

// The record is not validated here, which lets the hardening tests send broken records to the
// reader.
bool LoadRecord(const TempDir& dir, CMODEL& model, const MODEL_RECORD& record)
{
    return LoadBytes(dir, model, Bytes(record));
}

// Names come back in storage order, so one comparison checks both the grouping and the order
// inside each group.
std::vector<std::string> MeshNames(const CMODEL& model)
{
    std::vector<std::string> names;
    for (const CMeshBase* m : model.GetMeshes())
        names.push_back(m->GetName());
    return names;
}

// Patches a little-endian 16-bit value into bytes at offset.
std::string WithU16(std::string bytes, size_t offset, uint16_t value)
{
    // The low byte goes first. The string was passed by value, so the caller's good bytes stay
    // intact for the next case; offset + 1 must lie inside it.
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
    return bytes;
}

// Header offsets of the counts.
constexpr size_t kMeshCountAt = 5, kMaterialCountAt = 9, kBoneCountAt = 11;
// Offset of the first mesh body (after the 13-byte header and the name "body" with its NUL).
constexpr size_t kFirstBodyAt = 13 + 5;

// Compares element by element within a tolerance, so a failure names the element that is off.
void ExpectMatNear(const mat4& a, const mat4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], kFloatTolerance) << "element " << i;
}
} // namespace

TEST(ModelLoad, MissingFileLogsNotFound)
{
    TempDir dir;
    CMODEL model;
    EXPECT_FALSE(model.Load("none.xq2", MODEL_LOAD::CPU_ONLY));
    const std::string log = Log(dir);
    // The two lines are matched as one string, so the error has to follow directly after the
    // announcement.
    EXPECT_NE(log.find("<#> Adding model none.xq2 ... <>\n<!>  - File not found! <>\n"), std::string::npos)
        << log;
}

TEST(ModelLoad, WrongMagicIsRefused)
{
    const std::string good = Bytes(TriangleModel());
    for (const char* magic : {"XQ3", "xq2", "AQ2", "XQ\0", "XQ2"})
    {
        TempDir dir;
        CMODEL model;
        std::string bytes = good;
        // The explicit length of 3 keeps the NUL in "XQ\0", which a plain C string conversion
        // would drop. "XQ2" puts the right magic back and is the one entry that must load.
        bytes.replace(0, 3, std::string(magic, 3));
        const bool refused = std::string(magic, 3) != "XQ2";
        EXPECT_EQ(LoadBytes(dir, model, bytes), !refused) << magic;
        EXPECT_EQ(Count(Log(dir), "<!>  - Not a XQ2 model! <>"), refused ? 1 : 0) << magic;
    }
    TempDir dir;
    CMODEL model;
    // Two bytes are fewer than the magic itself, and this must end in the same refusal and not in
    // a read past the end.
    EXPECT_FALSE(LoadBytes(dir, model, "XQ"));
    EXPECT_EQ(Count(Log(dir), " - Not a XQ2 model!"), 1);
}

TEST(ModelLoad, OtherVersionsAreRefused)
{
    // The supported version is 0.5, so 0.4 and 0.6 are its nearest neighbours, while 5.0 would
    // pass if the major and minor bytes were swapped.
    struct
    {
        uint8_t major, minor;
        const char* line;
    } cases[] = {{0, 4, " - bad version (this: 0.4 -> supported: 0.5)"},
                 {1, 2, " - bad version (this: 1.2 -> supported: 0.5)"},
                 {0, 6, " - bad version (this: 0.6 -> supported: 0.5)"},
                 {5, 0, " - bad version (this: 5.0 -> supported: 0.5)"}};
    for (const auto& c : cases)
    {
        TempDir dir;
        MODEL_RECORD record = TriangleModel();
        record.version_major = c.major;
        record.version_minor = c.minor;
        CMODEL model;
        EXPECT_FALSE(LoadRecord(dir, model, record));
        EXPECT_EQ(Count(Log(dir), c.line), 1) << Log(dir);
        EXPECT_EQ(model.GetGeometryCount(), 0);
    }
}

TEST(ModelLoad, MeshesAreGroupedDrawableCollisionNodes)
{
    TempDir dir;
    MODEL_RECORD record;
    // One material is supplied because a mesh whose material index is out of range makes the whole
    // load fail.
    record.materials = {Material("m", "t.bmp")};
    record.meshes = {NodeMesh("ZAMEK_01"), CollisionMesh("&cc_hull"), StaticMesh("body"),
                     CollisionMesh("&bc_box")};
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    // The file order is node, collision, drawable, collision. After loading, "body" moves from
    // third place to first and "ZAMEK_01" from first to last.
    EXPECT_EQ(MeshNames(model), (std::vector<std::string>{"body", "&cc_hull", "&bc_box", "ZAMEK_01"}));
    EXPECT_EQ(model.GetGeometryCount(), 1);
    EXPECT_EQ(model.GetCollisionCount(), 2);
    EXPECT_EQ(model.GetNGSCount(), 1);
    EXPECT_EQ(model.GetMeshes()[0]->Kind(), MESH_KIND::GEOM);
    EXPECT_EQ(model.GetMeshes()[1]->Kind(), MESH_KIND::COLLISION);
    // The group counts give the offsets: one drawable at index 0, two collision shapes at 1 and 2,
    // so the first node is at 1 + 2 = 3.
    EXPECT_EQ(model.GetMeshes()[3]->Kind(), MESH_KIND::NGS);
}

TEST(ModelLoad, GroupsKeepFileOrder)
{
    TempDir dir;
    MODEL_RECORD record;
    record.materials = {Material("m", "t.bmp")};
    // The three kinds are interleaved to show that grouping is stable. The drawables at file
    // positions 1, 4 and 6 must end up at 0, 1 and 2 as a, b, c.
    record.meshes = {NodeMesh("MOTOR"), StaticMesh("a"),        CollisionMesh("&bc_1"), NodeMesh("PHYS_B1"),
                     StaticMesh("b"),   CollisionMesh("&cc_2"), StaticMesh("c"),        NodeMesh("SEDADLO")};
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    EXPECT_EQ(MeshNames(model),
              (std::vector<std::string>{"a", "b", "c", "&bc_1", "&cc_2", "MOTOR", "PHYS_B1", "SEDADLO"}));
    EXPECT_EQ(model.GetGeometryCount(), 3);
    EXPECT_EQ(model.GetCollisionCount(), 2);
    EXPECT_EQ(model.GetNGSCount(), 3);
}

TEST(ModelLoad, NearCollisionNamesAreOrdinaryMeshes)
{
    TempDir dir;
    MODEL_RECORD record;
    record.materials = {Material("m", "t.bmp")};
    // "&cb" has the letters of a collision prefix in the wrong order and "&c" is one letter short
    // of "&cc", so both stay drawable. Only the full "&cc" or "&bc" marks a collision shape.
    record.meshes = {StaticMesh("&cb"), StaticMesh("&c"), NodeMesh("PHYS_Sphere"), CollisionMesh("&bc_3")};
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    EXPECT_EQ(MeshNames(model), (std::vector<std::string>{"&cb", "&c", "&bc_3", "PHYS_Sphere"}));
    EXPECT_EQ(model.GetMeshes()[0]->Kind(), MESH_KIND::GEOM);
    EXPECT_EQ(model.GetMeshes()[1]->Kind(), MESH_KIND::GEOM);
    // The prefix also sets the shape kind: 1 for "&bc", and 0 for "&cc" as the round trip below
    // checks.
    EXPECT_EQ(static_cast<CMeshCollision*>(model.GetMeshes()[2])->GetKind(), 1);
}

TEST(ModelLoad, BoneCountDecidesStaticOrSkinned)
{
    // Zero bones must give a static mesh and no skeleton; a single bone is already enough to
    // switch to skinned.
    for (int bones : {0, 1, 3})
    {
        TempDir dir;
        MODEL_RECORD record;
        record.materials = {Material("m", "t.bmp")};
        record.meshes = {bones ? SkinnedMesh("body") : StaticMesh("body"), NodeMesh("VYFUK_L")};
        record.bones = Bones(bones);
        // An influence naming a bone that does not exist fails the load. Bone 0 exists for every
        // nonzero count used here, so all influences are pointed at it.
        if (bones)
            for (auto& v : record.meshes[0].skinned_vertices)
                for (auto& i : v.influences)
                    i.bone = 0;
        CMODEL model;
        ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
        EXPECT_EQ(model.GetMeshes()[0]->Kind(), bones ? MESH_KIND::GEOM_SKINNED : MESH_KIND::GEOM);
        EXPECT_EQ(model.GetMeshes()[1]->Kind(), MESH_KIND::NGS) << "a node name wins over the bone count";
        EXPECT_EQ(model.GetAnimatedSkeleton() != nullptr, bones > 0);
        if (bones)
        {
            EXPECT_EQ(model.GetAnimatedSkeleton()->GetSkeleton().GetBoneCount(),
                      static_cast<unsigned>(bones));
        }
    }
}

TEST(ModelLoad, MaterialFlagsAnnounceOptionalStrings)
{
    TempDir dir;
    MODEL_RECORD record = TriangleModel();
    // Flag bits 0 to 2 each announce one more string: 5 (bits 0 and 2) brings two, 7 brings three,
    // 8 and 0 bring none. Reading one too many or too few would shift the start of the next
    // material, so the names and textures below show any mistake.
    record.materials = {Material("five", "a.bmp", 5), Material("eight", "b.tga", 8),
                        Material("all", "c.jpg", 7), Material("none", "d.bmp", 0)};
    // Flag bit 3 announces nothing: the string after it would be read as the next record.
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    ASSERT_EQ(model.GetMaterialCount(), 4);
    const char* names[] = {"five", "eight", "all", "none"};
    const char* textures[] = {"a.bmp", "b.tga", "c.jpg", "d.bmp"};
    const uint8_t flags[] = {5, 8, 7, 0};
    for (unsigned i = 0; i < 4; ++i)
    {
        const MATERIAL* m = model.GetMaterial(i);
        EXPECT_STREQ(m->name, names[i]);
        EXPECT_STREQ(m->texture_name, textures[i]);
        EXPECT_EQ(m->flags, flags[i]);
        EXPECT_EQ(m->texture, nullptr) << "no texture without the GPU";
    }
    // Valid indices are 0 to 3; an index equal to the count gives null.
    EXPECT_EQ(model.GetMaterial(4), nullptr);
}

TEST(ModelLoad, SkinnedModelRoundTrip)
{
    TempDir dir;
    const MODEL_RECORD record = SkinnedModel();
    std::string problem;
    // The fixture is validated first, so a failure further down points at writing or loading and
    // not at a bad record.
    ASSERT_TRUE(ValidateModel(record, &problem)) << problem;
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);

    // In the record the order is node, body, two collision shapes, head. The comparisons below
    // therefore pair different indices on the two sides.
    EXPECT_EQ(MeshNames(model), (std::vector<std::string>{"body", "head", "&cc_hull", "&bc_box", "VYFUK_L"}));
    EXPECT_EQ(model.GetGeometryCount(), 2);
    EXPECT_EQ(model.GetCollisionCount(), 2);
    EXPECT_EQ(model.GetNGSCount(), 1);
    EXPECT_EQ(model.GetExtraByte(), 0x5A);
    ExpectMatNear(model.GetTransform(), mat4());

    // Skinned meshes: positions, texture coordinates, unpacked influences, triangles, materials.
    const MESH_RECORD* sources[] = {&record.meshes[1], &record.meshes[4]};
    // Record meshes 1 and 4 are the drawables, and grouping puts them at loaded indices 0 and 1.
    for (int g = 0; g < 2; ++g)
    {
        const MESH_RECORD& src = *sources[g];
        const auto* mesh = static_cast<const CMeshGeomSkinned*>(model.GetMeshes()[g]);
        // The kind is asserted before any member of the derived class is read through the cast
        // pointer.
        ASSERT_EQ(mesh->Kind(), MESH_KIND::GEOM_SKINNED);
        EXPECT_EQ(mesh->GetMaterial(), model.GetMaterial(src.material));
        ASSERT_EQ(mesh->GetVertexCount(), src.skinned_vertices.size());
        for (size_t i = 0; i < src.skinned_vertices.size(); ++i)
        {
            const SKINNED_VERTEX_RECORD& s = src.skinned_vertices[i];
            const VERTEX_SKINNED& v = mesh->GetVertices()[i];
            // Positions and texture coordinates must survive unchanged, so they are compared
            // exactly. The weights below are unpacked by the loader and get a tolerance.
            EXPECT_EQ(v.x, s.x);
            EXPECT_EQ(v.y, s.y);
            EXPECT_EQ(v.z, s.z);
            EXPECT_EQ(v.u, s.u);
            EXPECT_EQ(v.v, s.v);
            // A loaded vertex always has four influence slots. With two influences in the record,
            // slots 0 and 1 carry them, and slots 2 and 3 must read weight 0 and bone 0.
            for (size_t k = 0; k < 4; ++k)
            {
                const bool used = k < s.influences.size();
                EXPECT_NEAR(v.weights[k], used ? s.influences[k].weight : 0.0f, kFloatTolerance);
                EXPECT_EQ(v.bones[k], used ? float(s.influences[k].bone) : 0.0f);
            }
        }
        ASSERT_EQ(mesh->GetTriangleCount(), src.triangles.size());
        for (size_t t = 0; t < src.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mesh->GetTriangles()[t].index[k], src.triangles[t].index[k]);
        EXPECT_EQ(mesh->GetGeometry(), nullptr) << "no GPU geometry without the GPU";
    }

    // Collision shapes.
    for (int c = 0; c < 2; ++c)
    {
        // The offset 2 fits both sides: in the record the node and "body" come first, in the model
        // the two drawables do. The loop counter is also the expected kind, 0 for "&cc_hull" and 1
        // for "&bc_box".
        const MESH_RECORD& src = record.meshes[2 + c];
        const auto* mesh = static_cast<const CMeshCollision*>(model.GetMeshes()[2 + c]);
        EXPECT_EQ(mesh->GetKind(), c);
        EXPECT_EQ(mesh->GetMaterial(), model.GetMaterial(src.material));
        ASSERT_EQ(mesh->GetVertexCount(), src.positions.size());
        for (size_t i = 0; i < src.positions.size(); ++i)
            EXPECT_VEC_NEAR(mesh->GetPositions()[i], src.positions[i], 0.0f);
        EXPECT_EQ(mesh->GetIndices(), src.indices);
        EXPECT_EQ(mesh->GetIndexCount(), src.indices.size());
    }

    // The node's rotation.
    mat4 rotation;
    // The node is mesh 0 in the record and mesh 4 in the model, after two drawables and two
    // collision shapes. Its whole transform is expected to equal this rotation, with no
    // translation.
    rotation.SetRotation(record.meshes[0].rotation);
    ExpectMatNear(model.GetMeshes()[4]->GetTransform(), rotation);

    // Materials.
    ASSERT_EQ(model.GetMaterialCount(), record.materials.size());
    for (unsigned i = 0; i < record.materials.size(); ++i)
    {
        EXPECT_EQ(model.GetMaterial(i)->name, record.materials[i].name);
        EXPECT_EQ(model.GetMaterial(i)->texture_name, record.materials[i].texture);
        EXPECT_EQ(model.GetMaterial(i)->flags, record.materials[i].flags);
    }

    // Bones, read from the records after the materials.
    ASSERT_NE(model.GetAnimatedSkeleton(), nullptr);
    const CSkeleton& skeleton = model.GetAnimatedSkeleton()->GetSkeleton();
    ASSERT_EQ(skeleton.GetBoneCount(), record.bones.size());
    for (unsigned i = 0; i < record.bones.size(); ++i)
    {
        EXPECT_EQ(skeleton.GetBone(i)->GetName(), record.bones[i].name);
        // The fixture's bones form a single chain: bone 0 is the root with a null parent, and bone
        // i hangs on bone i - 1.
        EXPECT_EQ(skeleton.GetBone(i)->GetParent(), i ? skeleton.GetBone(i - 1) : nullptr);
    }
}

TEST(ModelLoad, StaticModelRoundTrip)
{
    TempDir dir;
    MODEL_RECORD record = TriangleModel();
    record.meshes.push_back(StaticMesh("second"));
    // The added vertex becomes index 3 and the added triangle uses it, so the second mesh differs
    // from the first in both counts. Mixing up the two meshes would show.
    record.meshes.back().vertices.push_back(PosUV(3, 4, 5, 0.25f, 0.75f));
    record.meshes.back().triangles.push_back(Tri(3, 2, 1));
    record.meshes.push_back(NodeMesh("PHYS_Box"));
    // 200 does not fit a signed 8-bit value, where it would come back as 200 - 256 = -56.
    record.extra_byte = 200;
    std::string problem;
    ASSERT_TRUE(ValidateModel(record, &problem)) << problem;
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    ASSERT_EQ(model.GetGeometryCount(), 2);
    for (int g = 0; g < 2; ++g)
    {
        const MESH_RECORD& src = record.meshes[g];
        const auto* mesh = static_cast<const CMeshGeom*>(model.GetMeshes()[g]);
        ASSERT_EQ(mesh->Kind(), MESH_KIND::GEOM);
        EXPECT_STREQ(mesh->GetName(), src.name.c_str());
        ASSERT_EQ(mesh->GetVertexCount(), src.vertices.size());
        // The comparison is bit for bit. The count is asserted just before it, otherwise memcmp
        // could run past the end of a shorter loaded array.
        EXPECT_EQ(std::memcmp(mesh->GetVertices().data(), src.vertices.data(),
                              src.vertices.size() * sizeof(VERTEX_POS_UV)),
                  0);
        ASSERT_EQ(mesh->GetTriangleCount(), src.triangles.size());
        EXPECT_EQ(std::memcmp(mesh->GetTriangles().data(), src.triangles.data(),
                              src.triangles.size() * sizeof(TRIANGLE)),
                  0);
        EXPECT_EQ(mesh->GetMaterial(), model.GetMaterial(0));
        EXPECT_FALSE(mesh->IsHidden());
        ExpectMatNear(mesh->GetTransform(), mat4());
    }
    EXPECT_EQ(model.GetExtraByte(), 200);
    EXPECT_EQ(model.GetAnimatedSkeleton(), nullptr);
}

TEST(ModelLoad, ReleaseResetsCountsAndTransform)
{
    TempDir dir;
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, SkinnedModel())) << Log(dir);
    // A freshly loaded model already has an identity transform, so it is moved first; otherwise
    // the check after Release could not tell whether anything was reset.
    model.GetTransform().SetTranslation(1, 2, 3);
    model.Release();
    EXPECT_EQ(model.GetGeometryCount(), 0);
    EXPECT_EQ(model.GetCollisionCount(), 0);
    EXPECT_EQ(model.GetNGSCount(), 0);
    EXPECT_EQ(model.GetMaterialCount(), 0);
    EXPECT_TRUE(model.GetMeshes().empty());
    EXPECT_EQ(model.GetAnimatedSkeleton(), nullptr);
    ExpectMatNear(model.GetTransform(), mat4());
    EXPECT_EQ(Count(Log(dir), "Skeleton release"), 1);
    // The model can be loaded again.
    EXPECT_TRUE(model.Load(kFile, MODEL_LOAD::CPU_ONLY));
    EXPECT_EQ(model.GetGeometryCount(), 2);
}

TEST(ModelLoad, FindMeshSearchesDrawablesOrNodes)
{
    TempDir dir;
    MODEL_RECORD record;
    record.materials = {Material("m", "t.bmp")};
    record.meshes = {StaticMesh("a"),      NodeMesh("ZAMEK_a"), StaticMesh("b"),
                     CollisionMesh("&cc"), StaticMesh("b"),     NodeMesh("ZAMEK_b")};
    CMODEL model;
    ASSERT_TRUE(LoadRecord(dir, model, record)) << Log(dir);
    // The flag picks the group to search: false for drawables, true for nodes. The loaded order is
    // a, b, b, &cc, ZAMEK_a, ZAMEK_b, so the first "b" is at index 1 and "ZAMEK_b" at 5.
    EXPECT_EQ(model.FindMesh("b", false), model.GetMeshes()[1]) << "the first of two equal names";
    EXPECT_EQ(model.FindMesh("a", false), model.GetMeshes()[0]);
    EXPECT_EQ(model.FindMesh("ZAMEK_b", true), model.GetMeshes()[5]);
    EXPECT_EQ(model.FindMesh("ZAMEK_a", false), nullptr) << "nodes are not drawable meshes";
    EXPECT_EQ(model.FindMesh("a", true), nullptr);
    EXPECT_EQ(model.FindMesh("&cc", false), nullptr) << "collision shapes are in neither group";
    EXPECT_EQ(model.FindMesh("&cc", true), nullptr);
    EXPECT_EQ(model.FindMesh("B", false), nullptr) << "names compare exactly";
}

TEST(ModelLoad, TrailingBytesAreIgnored)
{
    TempDir dir;
    CMODEL model;
    // The explicit length 7 keeps the NUL and the two bytes after it, which would otherwise end
    // the string at "junk". The extra bytes follow the last bone record and must not change the
    // bone count.
    EXPECT_TRUE(LoadBytes(dir, model, Bytes(SkinnedModel()) + std::string("junk\0\1\2", 7)));
    EXPECT_EQ(model.GetAnimatedSkeleton()->GetSkeleton().GetBoneCount(), 4u);
}

// ---- names longer than their fields ---------------------------------------------------------

TEST(ModelHardening, LongNamesAreCutToTheirFields)
{
    // 63 characters is the longest name kept whole and 64 the first that is cut. The longer
    // lengths go well past the field.
    for (size_t length : {63u, 64u, 100u, 127u, 128u, 300u})
    {
        TempDir dir;
        MODEL_RECORD record = TriangleModel();
        // Four letters plus length - 4 make a name of exactly length characters. The node name
        // below is 5 longer, so even the 63 case gives 68 and is cut.
        const std::string meshName = "body" + std::string(length - 4, 'm');
        const std::string materialName(length, 'n');
        const std::string textureName = std::string(length, 't') + ".bmp";
        record.meshes = {StaticMesh(meshName), NodeMesh("ZAMEK" + std::string(length, 'z'))};
        // Flag 1 announces one optional string, filled with an overlong text on the next line. The
        // reader has to consume all of it to find the start of "next".
        record.materials = {Material(materialName, textureName, 1), Material("next", "next.bmp")};
        record.materials[0].extra[0] = std::string(length, 'e');
        record.bones.clear();
        CMODEL model;
        ASSERT_TRUE(LoadRecord(dir, model, record)) << length << "\n" << Log(dir);
        EXPECT_EQ(std::string(model.GetMeshes()[0]->GetName()), meshName.substr(0, 63));
        EXPECT_EQ(std::string(model.GetMeshes()[1]->GetName()),
                  ("ZAMEK" + std::string(length, 'z')).substr(0, 63));
        EXPECT_EQ(std::string(model.GetMaterial(0)->name), materialName.substr(0, 63));
        // Only 22 characters of a texture name are kept. All lengths here are at least 63, so the
        // result is 22 times 't' and the ".bmp" is lost.
        EXPECT_EQ(std::string(model.GetMaterial(0)->texture_name), textureName.substr(0, 22));
        // The records after the long strings are read from the right place.
        EXPECT_STREQ(model.GetMaterial(1)->name, "next");
        EXPECT_STREQ(model.GetMaterial(1)->texture_name, "next.bmp");
        // This vertex lies behind the overlong mesh name, so a right value shows that the reader
        // skipped the part of the name it did not store.
        EXPECT_EQ(static_cast<const CMeshGeom*>(model.GetMeshes()[0])->GetVertices()[2].v, 1.0f);
    }
}

// ---- indices out of range -------------------------------------------------------------------

TEST(ModelHardening, MaterialIndexOutOfRangeFailsNamingTheFile)
{
    struct
    {
        const char* label;
        MODEL_RECORD record;
    } cases[] = {{"static", TriangleModel()}, {"skinned", SkinnedModel()}, {"collision", TriangleModel()}};
    // The triangle model has a single material, so 1 is the first index past the end. The
    // collision case uses 0xFFFF, the largest value a 16-bit index can hold.
    cases[0].record.meshes[0].material = 1;
    cases[1].record.meshes[1].material = 3;
    cases[2].record.meshes.push_back(CollisionMesh("&cc", 0xFFFF));
    MODEL_RECORD none = TriangleModel();
    none.materials.clear(); // index 0 of no materials
    for (auto& c : cases)
    {
        TempDir dir;
        CMODEL model;
        EXPECT_FALSE(LoadRecord(dir, model, c.record)) << c.label;
        // The line must carry the error mark, the file name and the word "mesh", so that a log
        // covering many models still tells which file was refused.
        EXPECT_NE(Log(dir).find(std::string("<!>  - ") + kFile + ": mesh "), std::string::npos) << Log(dir);
        EXPECT_NE(Log(dir).find("material index"), std::string::npos) << c.label;
    }
    TempDir dir;
    CMODEL model;
    EXPECT_FALSE(LoadRecord(dir, model, none));
    // Here the full wording is checked, with both the offending index and the material count.
    EXPECT_NE(Log(dir).find("material index 0 out of range (0 materials)"), std::string::npos) << Log(dir);
}

TEST(ModelHardening, VertexIndexOutOfRangeFailsNamingTheFile)
{
    MODEL_RECORD staticCase = TriangleModel();
    staticCase.meshes[0].triangles[0].index[2] = 3; // of 3 vertices
    MODEL_RECORD skinnedCase = SkinnedModel();
    // 0xFFFF is the largest 16-bit index, while the static and collision cases go exactly one past
    // the end: 3 of 3 and 4 of 4.
    skinnedCase.meshes[1].triangles[1].index[0] = 0xFFFF;
    MODEL_RECORD collisionCase = TriangleModel();
    collisionCase.meshes.push_back(CollisionMesh("&bc"));
    collisionCase.meshes.back().indices.push_back(4); // of 4 positions
    MODEL_RECORD emptyCase = TriangleModel();
    emptyCase.meshes[0].vertices.clear(); // triangles over no vertices
    for (const MODEL_RECORD* record : {&staticCase, &skinnedCase, &collisionCase, &emptyCase})
    {
        TempDir dir;
        CMODEL model;
        std::string problem;
        // The validator and the loader must agree: each record refused here is also refused by
        // Load.
        EXPECT_FALSE(ValidateModel(*record, &problem));
        EXPECT_FALSE(LoadRecord(dir, model, *record));
        EXPECT_NE(Log(dir).find(std::string("<!>  - ") + kFile + ": mesh "), std::string::npos) << Log(dir);
        EXPECT_NE(Log(dir).find("vertex"), std::string::npos) << Log(dir);
    }
}

TEST(ModelHardening, InfluenceNamingNoBoneFails)
{
    // With four bones the valid numbers are 0 to 3, so 4 is the first bad one and 100 is far
    // outside.
    for (int bone : {4, 100})
    {
        TempDir dir;
        MODEL_RECORD record = SkinnedModel(); // four bones
        record.meshes[1].skinned_vertices[0].influences[0].bone = bone;
        CMODEL model;
        EXPECT_FALSE(LoadRecord(dir, model, record));
        EXPECT_NE(Log(dir).find("names no bone of the 4"), std::string::npos) << Log(dir);
    }
}

// ---- counts the bytes cannot hold -----------------------------------------------------------

TEST(ModelHardening, HugeCountsAreRefusedBeforeAllocating)
{
    const std::string good = Bytes(TriangleModel());
    // The first body starts at 13 + 5 = 18. Its vertex count is two bytes in, at 20, and three
    // vertices of 20 bytes run from 22 to 82, where the triangle count sits. These offsets hold
    // only while the first mesh is called "body" and has three vertices.
    struct
    {
        const char* label;
        size_t offset;
    } cases[] = {{"meshes", kMeshCountAt},
                 {"materials", kMaterialCountAt},
                 {"bones", kBoneCountAt},
                 {"vertices", kFirstBodyAt + 2},
                 {"triangles", kFirstBodyAt + 4 + 3 * 20}};
    for (const auto& c : cases)
    {
        TempDir dir;
        CMODEL model;
        // One count at a time becomes 65535 while the data stays as short as before. As vertices
        // that would be 65535 * 20 = 1310700 bytes, far more than the file has.
        EXPECT_FALSE(LoadBytes(dir, model, WithU16(good, c.offset, 0xFFFF))) << c.label;
        const std::string log = Log(dir);
        EXPECT_NE(log.find(std::string("<!>  - ") + kFile), std::string::npos) << c.label << "\n" << log;
        // The word "left" ties the refusal to the check against the remaining bytes, so an error
        // raised later for another reason does not pass.
        EXPECT_NE(log.find("left"), std::string::npos) << c.label << "\n" << log;
    }
}

TEST(ModelHardening, HugeSkinnedAndCollisionCountsAreRefused)
{
    MODEL_RECORD record = SkinnedModel();
    // The meshes are cut down to two with "body" first, so the skinned vertex count sits at the
    // fixed offset 13 + 5 + 2 = 20.
    record.meshes = {SkinnedMesh("body"), CollisionMesh("&cc")};
    const std::string good = Bytes(record);
    const size_t skinnedVertexCountAt = 13 + 5 + 2;
    // The second mesh follows data of varying size, so it is found by its name. Adding 4 skips
    // "&cc" and its NUL to reach the body.
    size_t collisionAt = good.find("&cc");
    ASSERT_NE(collisionAt, std::string::npos);
    collisionAt += 4; // the body after the name
    const size_t positionCountAt = collisionAt + 2;
    // The four positions start 4 bytes into the body and take 4 * 12 = 48 bytes, so the index
    // count is 52 bytes in.
    const size_t indexCountAt = collisionAt + 4 + 4 * 12;
    for (size_t offset : {skinnedVertexCountAt, positionCountAt, indexCountAt})
    {
        TempDir dir;
        CMODEL model;
        EXPECT_FALSE(LoadBytes(dir, model, WithU16(good, offset, 0xFFFF))) << offset;
        EXPECT_NE(Log(dir).find("left"), std::string::npos) << Log(dir);
    }
}

TEST(ModelHardening, EveryTruncationIsRefusedWithAnErrorLine)
{
    for (const MODEL_RECORD& record : {TriangleModel(), SkinnedModel()})
    {
        const std::string good = Bytes(record);
        // Tries every proper prefix, from the empty file to one byte short, for a static and a
        // skinned model. A new field in the format is therefore covered without changing this
        // loop.
        for (size_t size = 0; size < good.size(); ++size)
        {
            // A fresh folder for each cut keeps an error line from an earlier cut from satisfying
            // the log check.
            TempDir dir;
            CMODEL model;
            EXPECT_FALSE(LoadBytes(dir, model, good.substr(0, size))) << "cut at " << size;
            EXPECT_NE(Log(dir).find("<!> "), std::string::npos) << "cut at " << size;
            // Release must also cope with a model whose load stopped halfway.
            model.Release();
        }
        TempDir dir;
        CMODEL model;
        // The uncut bytes must load, which shows that the refusals above come from the cuts.
        EXPECT_TRUE(LoadBytes(dir, model, good));
    }
}
