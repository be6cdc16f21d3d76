// The generated run folder: the same bytes on every run; every model, clip, morph-target file and
// texture loads through the system's own readers without an error line; the character's skeleton
// and weights, the clips' loops, the scene's coverage of the demo's routes, the morph targets and
// the tank have the properties the demo relies on.
#include "anim/animated_skeleton.h"
#include "anim/curve_graph.h"
#include "anim/curve_path_catmull_rom.h"
#include "anim/skeletal_animation.h"
#include "assets/material.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "anim/morph_target.h"
#include "anim/skeleton.h"
#include "generated_data.h"
#include "render/image.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace gendata;

namespace
{
// An axis-aligned box that grows point by point. It starts inverted, lo at 1e30 and hi at -1e30,
// so the first Add sets both corners to that point. A box that never got a point keeps a Size of
// about -2e30, which fails the size checks below instead of passing as zero.
struct BOUNDS
{
    vec lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void Add(const vec& p)
    {
        lo = vec(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vec(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    vec Size() const { return hi - lo; }
};

// Triangles of a model's static meshes in model space.
std::vector<vec> StaticTriangles(const CMODEL& model)
{
    // The result is a flat list in which three consecutive points form one triangle, so triangle t
    // starts at 3 * t and size() / 3 is the triangle count. Corners shared between triangles are
    // repeated. Meshes that the cast rejects add nothing.
    std::vector<vec> out;
    for (int i = 0; i < model.GetGeometryCount(); ++i)
    {
        const auto* mesh = dynamic_cast<const CMeshGeom*>(model.GetMeshes()[static_cast<size_t>(i)]);
        if (!mesh)
            continue;
        const auto& v = mesh->GetVertices();
        for (const TRIANGLE& t : mesh->GetTriangles())
            for (uint16_t k : t.index)
                out.push_back(vec(v[k].x, v[k].y, v[k].z));
    }
    return out;
}

BOUNDS BoundsOf(const std::vector<vec>& points)
{
    BOUNDS b;
    for (const vec& p : points)
        b.Add(p);
    return b;
}

// Distance from p to triangle abc (closest point by region tests).
float PointTriangleDistance(const vec& p, const vec& a, const vec& b, const vec& c)
{
    // d1 to d6 are the projections of p on the two edge directions, measured from a, b and c in
    // turn. Their signs tell which corner, edge or face region p lies in. The corner tests come
    // first and the face is what remains when the other regions are ruled out.
    const vec ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return (p - a).Length();
    const vec bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return (p - b).Length();
    // With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 is 4, d3 is -12 and vc is
    // -128, so edge ab is nearest. The fraction 4 / 16 gives the point (1,0,0) and the distance 2.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return (p - (a + ab * (d1 / (d1 - d3)))).Length();
    const vec cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return (p - c).Length();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return (p - (a + ac * (d2 / (d2 - d6)))).Length();
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).Length();
    // va, vb and vc are the unnormalised weights of the three corners. For the same triangle and p
    // = (1,1,3) they are 128, 64 and 64, so the closest point is a + ab / 4 + ac / 4 = (1,1,0) and
    // the distance is 3.
    const float denom = 1.0f / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).Length();
}

// Angle of the rotation that leads from one quaternion to the other. The dot product is the cosine
// of half that angle, hence the factor 2: identity against (0, 0, 0.7071, 0.7071) gives 2 * 45 =
// 90 degrees.
float AngleDegrees(const vec4& a, const vec4& b)
{
    // The absolute value makes q and -q count as equal, since both are the same rotation. Dividing
    // by the lengths lets slightly unnormalised keys through without a false angle.
    const float d = std::fabs(Dot4(a, b)) / std::sqrt(Dot4(a, a) * Dot4(b, b));
    // Rounding can lift the quotient just above 1, where acos returns NaN, so it is capped. The
    // float next below 1 already yields about 0.04 degrees, so a limit of 0.01 passes only when d
    // reaches 1.
    return 2.0f * std::acos(std::fmin(1.0f, d)) * 57.29578f;
}

// The demo's camera route and the character route's control points.
const vec kCameraRoute[] = {vec(142, 388, 596.410706f), vec(1526, 241, -2051.41064f),
                            vec(2324, 398, -692.410706f), vec(156, 138, -432.410706f),
                            vec(142, 388, 596.410706f)};
const vec kCharacterNodes[] = {
    vec(0, 0, -48.4106941f),           vec(1133.22229f, 0, -266.289185f), vec(-332.887054f, 0, -2935.74561f),
    vec(2801.90894f, 0, -2936.32153f), vec(2809.31885f, 0, 698.453979f),  vec(2236.61792f, 0, 1292.50061f),
    vec(1443.70862f, 0, 2012.77649f),  vec(3968.81787f, 0, 2425.6416f)};

// Googletest builds a new fixture object for every test, so each one works on its own freshly
// generated folder and cannot see what another test left behind. A failed assertion in SetUp skips
// the test body.
struct GeneratedData : ::testing::Test
{
    TempDir dir;

    void SetUp() override { ASSERT_TRUE(RunMakedata(dir.Path())) << "makedata did not run (is it built?)"; }

    void ExpectNoErrorLines()
    {
        // Call this after the loads it should cover. The streamed errors.front() is evaluated only
        // when the expectation fails, which means the list is not empty then.
        const std::vector<std::string> errors = LogErrors();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
};

CControllerSkeletalAnimation* LoadClip(CMODEL& character, const char* file, int channel)
{
    CAnimatedSkeleton* s = character.GetAnimatedSkeleton();
    // The new clip is expected at the end of the skeleton's list, so it is read back at count - 1.
    // Clips pile up on the character: the first one loaded stays reachable at index 0.
    s->AddAnimation(file, channel);
    return s->GetAnimation(s->GetAnimationCount() - 1);
}
} // namespace

TEST(MakedataTest, TwoRunsWriteTheSameBytes)
{
    TempDir dir;
    ASSERT_TRUE(RunMakedata(dir.Path() + "/a"));
    ASSERT_TRUE(RunMakedata(dir.Path() + "/b"));
    const std::vector<std::string> a = ListFiles(dir.Path() + "/a"), b = ListFiles(dir.Path() + "/b");
    // The lists of names must agree before the contents are compared, because the loop below takes
    // its names from the first run and opens them in both folders.
    ASSERT_EQ(a, b);
    // Two runs that leave out the same file would still agree with each other, so the names the
    // demo needs are looked up separately.
    for (const std::string& f : DemoFiles())
        EXPECT_NE(std::find(a.begin(), a.end(), f), a.end()) << f << " is missing";
    for (const std::string& f : a)
    {
        const std::string x = ReadBytes(dir.Path() + "/a/" + f), y = ReadBytes(dir.Path() + "/b/" + f);
        // Two empty files compare equal, so emptiness is tested on its own. The comparison inside
        // EXPECT_TRUE keeps the file contents out of the failure message.
        EXPECT_FALSE(x.empty()) << f;
        EXPECT_TRUE(x == y) << f << " differs between two runs";
    }
}

TEST_F(GeneratedData, EveryFileLoadsThroughTheSystemsReaders)
{
    const char* models[] = {"scena.xq2", "mocap2.xq2", "morph1.xq2"};
    // Materials may share a texture; the set makes sure a shared one is loaded and checked once.
    std::set<std::string> textures;
    for (const char* name : models)
    {
        CMODEL m;
        ASSERT_TRUE(m.Load(name, MODEL_LOAD::CPU_ONLY)) << name;
        EXPECT_GT(m.GetGeometryCount(), 0) << name;
        EXPECT_GT(m.GetMaterialCount(), 0) << name;
        for (unsigned i = 0; i < m.GetMaterialCount(); ++i)
            textures.insert(m.GetMaterial(i)->texture_name);
    }
    for (const std::string& t : textures)
    {
        CImage image;
        ASSERT_TRUE(image.Load(t.c_str())) << t;
        EXPECT_GT(image.width, 0) << t;
        // RGB rows upload without padding only when a row is a multiple of four bytes.
        EXPECT_EQ(image.width % 4, 0) << t;
    }

    CMODEL character;
    ASSERT_TRUE(character.Load("mocap2.xq2", MODEL_LOAD::CPU_ONLY));
    const char* clips[] = {"walk.xqa", "run.xqa", "idle1.xqa", "hello.xqa"};
    for (int i = 0; i < 4; ++i)
    {
        // The first three clips go to channel 0 and hello.xqa, at index 3, to channel 1.
        CControllerSkeletalAnimation* clip = LoadClip(character, clips[i], i == 3 ? 1 : 0);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->GetBonesKeyframed().empty()) << clips[i];
    }

    CMODEL morph;
    ASSERT_TRUE(morph.Load("morph1.xq2", MODEL_LOAD::CPU_ONLY));
    const auto* mesh = dynamic_cast<const CMeshGeom*>(morph.GetMeshes().front());
    ASSERT_NE(mesh, nullptr);
    CMorphTargetData targets;
    // The reader is given the mesh's vertex count, so the morph file is loaded against the very
    // mesh it has to deform.
    ASSERT_TRUE(targets.Load("targets.xq2morph", mesh->GetVertexCount()));
    EXPECT_EQ(targets.GetTargetCount(), 4);
    ExpectNoErrorLines();
}

TEST_F(GeneratedData, TexturesUseAllThreeFormats)
{
    std::set<std::string> extensions;
    // The extension runs from the last dot to the end of the name. A name without a dot would make
    // substr throw std::out_of_range and fail the test.
    for (const std::string& f : ListFiles(dir.Path() + "/textury"))
        extensions.insert(f.substr(f.rfind('.')));
    EXPECT_TRUE(extensions.count(".bmp") && extensions.count(".jpg") && extensions.count(".tga"));
    CMODEL scene;
    ASSERT_TRUE(scene.Load("scena.xq2", MODEL_LOAD::CPU_ONLY));
    std::set<std::string> sceneExtensions;
    for (unsigned i = 0; i < scene.GetMaterialCount(); ++i)
    {
        const std::string t = scene.GetMaterial(i)->texture_name;
        sceneExtensions.insert(t.substr(t.rfind('.')));
    }
    // An exact comparison: the scene has to use all three formats, and a material with an
    // extension outside this set fails as well.
    EXPECT_EQ(sceneExtensions, (std::set<std::string>{".bmp", ".jpg", ".tga"}));
    EXPECT_GE(scene.GetMaterialCount(), 8);
}

TEST_F(GeneratedData, CharacterHasAProperHierarchyOfAtMost32Bones)
{
    CMODEL m;
    ASSERT_TRUE(m.Load("mocap2.xq2", MODEL_LOAD::CPU_ONLY));
    ASSERT_NE(m.GetAnimatedSkeleton(), nullptr);
    const CSkeleton& s = m.GetAnimatedSkeleton()->GetSkeleton();
    // These are fatal checks because the code below reads bone 0 and walks the parents.
    ASSERT_GE(s.GetBoneCount(), 15u);
    ASSERT_LE(s.GetBoneCount(), 32u);
    EXPECT_EQ(s.GetBone(0)->GetParent(), nullptr);
    // A parent has to come before its child in the list, so one pass from index 0 upwards meets
    // parents first. It also rules out cycles, which is why the parent walk below is sure to end.
    for (unsigned i = 1; i < s.GetBoneCount(); ++i)
    {
        const CBone* b = s.GetBone(static_cast<int>(i));
        ASSERT_NE(b->GetParent(), nullptr) << b->Name() << " is a second root";
        EXPECT_LT(s.GetBoneIndex(b->GetParent()), static_cast<int>(i)) << b->Name();
    }
    // Each end of the body reaches the pelvis through the joints a body has.
    auto chain = [&](const char* end)
    {
        // Names are collected from the given bone up to the root, with a space after each, so the
        // expected strings end in a space too. An unknown bone gives an empty string, and a name
        // used twice would give two chains in a row; both fail the comparison.
        std::string names;
        for (unsigned i = 0; i < s.GetBoneCount(); ++i)
            if (s.GetBone(static_cast<int>(i))->Name() == end)
                for (const CBone* b = s.GetBone(static_cast<int>(i)); b; b = b->GetParent())
                    names += b->Name() + " ";
        return names;
    };
    EXPECT_EQ(chain("head"), "head neck chest spine2 spine1 pelvis ");
    EXPECT_EQ(chain("hand_l"), "hand_l forearm_l upperarm_l clavicle_l chest spine2 spine1 pelvis ");
    EXPECT_EQ(chain("hand_r"), "hand_r forearm_r upperarm_r clavicle_r chest spine2 spine1 pelvis ");
    EXPECT_EQ(chain("toe_l"), "toe_l foot_l calf_l thigh_l pelvis ");
    EXPECT_EQ(chain("toe_r"), "toe_r foot_r calf_r thigh_r pelvis ");
}

TEST_F(GeneratedData, CharacterIsAbout180TallFacingPlusZWithSmoothWeights)
{
    CMODEL m;
    ASSERT_TRUE(m.Load("mocap2.xq2", MODEL_LOAD::CPU_ONLY));
    const CSkeleton& s = m.GetAnimatedSkeleton()->GetSkeleton();
    BOUNDS body, feet;
    size_t blended = 0, total = 0;
    for (int i = 0; i < m.GetGeometryCount(); ++i)
    {
        const auto* mesh = dynamic_cast<const CMeshGeomSkinned*>(m.GetMeshes()[static_cast<size_t>(i)]);
        ASSERT_NE(mesh, nullptr);
        for (const VERTEX_SKINNED& v : mesh->GetVertices())
        {
            body.Add(vec(v.x, v.y, v.z));
            // Only vertices lower than 6 units go into the foot box, so its z range describes the
            // soles and toes and not the rest of the body.
            if (v.y < 6.0f)
                feet.Add(vec(v.x, v.y, v.z));
            float sum = 0.0f;
            int used = 0;
            for (int k = 0; k < 4; ++k)
            {
                sum += v.weights[k];
                if (v.weights[k] > 0.0f)
                {
                    ++used;
                    const int bone = static_cast<int>(v.bones[k]);
                    // The index has to be checked before it is used to fetch the bone. Slots with
                    // zero weight are skipped, so their bone index may hold anything.
                    ASSERT_LT(bone, static_cast<int>(s.GetBoneCount()));
                    // An influence comes from a bone near the vertex, not from across the body.
                    const vec joint = s.GetBone(bone)->World().GetTranslation();
                    EXPECT_LT((joint - vec(v.x, v.y, v.z)).Length(), 60.0f) << s.GetBone(bone)->Name();
                }
            }
            EXPECT_NEAR(sum, 1.0f, kFloatTolerance);
            // A vertex counts as blended when at least two weights are above zero. The final check
            // wants more than a quarter of them: of 1000 vertices, 251 pass and 250 do not. A
            // model without vertices fails too, since 0 is not greater than 0.
            blended += used > 1 ? 1 : 0;
            ++total;
        }
    }
    EXPECT_NEAR(body.Size().y, 180.0f, 8.0f);
    EXPECT_NEAR(body.lo.y, 0.0f, 1.0f);
    // The toes point forward: the feet reach much further along +Z than behind the heels.
    EXPECT_GT(feet.hi.z, 15.0f);
    EXPECT_GT(feet.lo.z, -10.0f);
    // Joints are blended, not hinged: a good share of the vertices follows more than one bone.
    EXPECT_GT(blended * 4, total);
}

TEST_F(GeneratedData, ClipsLoopWithoutSeamAndHelloMovesOnlyTheRightArm)
{
    CMODEL m;
    ASSERT_TRUE(m.Load("mocap2.xq2", MODEL_LOAD::CPU_ONLY));
    const CSkeleton& s = m.GetAnimatedSkeleton()->GetSkeleton();
    // What is expected of a clip: the time of its last key in seconds, and whether it has a track
    // for every bone. The partial clip is held to a list of permitted bones instead.
    struct CLIP
    {
        const char* file;
        float seconds;
        bool everyBone;
    } clips[] = {{"walk.xqa", 1.0f, true},
                 {"run.xqa", 0.6667f, true},
                 {"idle1.xqa", 4.0f, true},
                 {"hello.xqa", 2.0f, false}};
    for (const CLIP& c : clips)
    {
        // The clips are loaded in table order into the same character, which puts walk.xqa at
        // index 0. The swing check at the end depends on that, so a new entry must not go in front
        // of it.
        CControllerSkeletalAnimation* clip = LoadClip(m, c.file, 0);
        ASSERT_NE(clip, nullptr);
        const auto& tracks = clip->GetBonesKeyframed();
        if (c.everyBone)
        {
            EXPECT_EQ(tracks.size(), s.GetBoneCount()) << c.file;
        }
        for (const auto& t : tracks)
        {
            // Only rotations: positions would not reach the pose in mixed playback.
            EXPECT_EQ(t.pos_graph, nullptr) << c.file;
            ASSERT_NE(t.rot_graph, nullptr) << c.file;
            const auto& keys = t.rot_graph->GetNodes();
            // With a single key, front and back would be the same element and the seam check below
            // would prove nothing.
            ASSERT_GE(keys.size(), 2u);
            EXPECT_NEAR(keys.back().time, c.seconds, 0.01f) << c.file;
            EXPECT_NEAR(keys.front().time, 0.0f, kTightTolerance);
            // First and last key hold the same rotation, so jumping from the end back to the start
            // shows no step.
            EXPECT_LT(AngleDegrees(keys.front().value, keys.back().value), 0.01f)
                << c.file << " " << t.bone->Name();
            for (const auto& k : keys)
            {
                EXPECT_NEAR(Dot4(k.value, k.value), 1.0f, kChainTolerance)
                    << c.file; // x, y, z stored of a unit quaternion
                // q and -q are the same rotation, so w can be kept to one sign without losing a
                // pose. The keys read back have w at or below zero.
                EXPECT_LE(k.value.w, 0.0f);
            }
            if (!c.everyBone)
            {
                // The arm clip may move fewer than these four bones but no others, so whatever
                // else the body is playing stays untouched by it.
                const std::string& n = t.bone->Name();
                EXPECT_TRUE(n == "clavicle_r" || n == "upperarm_r" || n == "forearm_r" || n == "hand_r") << n;
            }
        }
    }
    // The walk swings the thighs and bends the knees visibly; the wave lifts the forearm high.
    CControllerSkeletalAnimation* walk = m.GetAnimatedSkeleton()->GetAnimation(0);
    for (const auto& t : walk->GetBonesKeyframed())
    {
        // The largest turn away from the first key, not between neighbouring keys, so a slow swing
        // spread over many keys counts in full. One thigh and the opposite calf stand for both
        // legs.
        float widest = 0.0f;
        for (const auto& k : t.rot_graph->GetNodes())
            widest = std::fmax(widest, AngleDegrees(t.rot_graph->GetNodes().front().value, k.value));
        if (t.bone->Name() == "thigh_l" || t.bone->Name() == "calf_r")
        {
            EXPECT_GT(widest, 30.0f) << t.bone->Name();
        }
    }
}

TEST_F(GeneratedData, SceneCoversTheDemoAreaAndLeavesBothRoutesClear)
{
    CMODEL scene;
    ASSERT_TRUE(scene.Load("scena.xq2", MODEL_LOAD::CPU_ONLY));
    const std::vector<vec> tris = StaticTriangles(scene);
    const BOUNDS all = BoundsOf(tris);
    EXPECT_LT(all.lo.x, -500.0f);
    EXPECT_GT(all.hi.x, 4500.0f);
    EXPECT_LT(all.lo.z, -3500.0f);
    EXPECT_GT(all.hi.z, 3000.0f);
    EXPECT_GT(tris.size() / 3, 5000u) << "a place, not a void";

    // The flying camera never comes close to a surface.
    std::vector<BOUNDS> boxes;
    // One box per triangle, pushed in the same order, so boxes[t] belongs to the corners from
    // tris[3 * t]. The clearance loop relies on this pairing.
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
    {
        BOUNDS b;
        b.Add(tris[i]);
        b.Add(tris[i + 1]);
        b.Add(tris[i + 2]);
        boxes.push_back(b);
    }
    const float clearance = 40.0f;
    // Five points make four segments, each sampled at k / 60 for k from 0 to 59. The end of a
    // segment is covered as the start of the next, and the last point equals the first. The
    // longest segment, about 2991 units, gives steps of about 50, so a spot between two samples is
    // at most 25 from one of them and still more than 15 from a surface.
    for (size_t seg = 0; seg + 1 < 5; ++seg)
        for (int k = 0; k < 60; ++k)
        {
            const vec p = kCameraRoute[seg] + (kCameraRoute[seg + 1] - kCameraRoute[seg]) * (k / 60.0f);
            for (size_t t = 0; t < boxes.size(); ++t)
            {
                const BOUNDS& b = boxes[t];
                // If p lies outside the triangle's box grown by the clearance, the triangle cannot
                // be within the clearance either. This cheap rejection spares the exact distance
                // for far triangles.
                if (p.x < b.lo.x - clearance || p.x > b.hi.x + clearance || p.y < b.lo.y - clearance ||
                    p.y > b.hi.y + clearance || p.z < b.lo.z - clearance || p.z > b.hi.z + clearance)
                    continue;
                EXPECT_GT(PointTriangleDistance(p, tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]), clearance)
                    << "camera at " << p.x << " " << p.y << " " << p.z;
            }
        }

    // The character walks the spline at y = 0: nothing taller than a kerb stands on it.
    CCurvePathCatmullRom path;
    for (const vec& n : kCharacterNodes)
        path.AddNode(n);
    // The length of the whole spline, from node 0 to node 7, the last of the eight. Adding or
    // removing a node means changing the 7.
    const float length = path.GetLength(0, 7);
    int blocked = 0;
    for (float d = 0.0f; d < length; d += 50.0f)
    {
        bool out = false;
        const vec p = path.GetPoint(d, out);
        // The distance is measured on the ground plane only, with squares compared to avoid a
        // root. Height has no upper limit, so a vertex far overhead within 35 units of the path
        // counts as blocking too.
        for (const vec& v : tris)
            if (v.y > 5.0f && (v.x - p.x) * (v.x - p.x) + (v.z - p.z) * (v.z - p.z) < 35.0f * 35.0f)
                ++blocked;
    }
    EXPECT_EQ(blocked, 0);
}

TEST_F(GeneratedData, MorphMeshIsFiftyAcrossWithFourClearlyDifferentTargets)
{
    CMODEL morph;
    ASSERT_TRUE(morph.Load("morph1.xq2", MODEL_LOAD::CPU_ONLY));
    const auto* mesh = dynamic_cast<const CMeshGeom*>(morph.GetMeshes().front());
    ASSERT_NE(mesh, nullptr);
    BOUNDS b;
    for (const VERTEX_POS_UV& v : mesh->GetVertices())
        b.Add(vec(v.x, v.y, v.z));
    EXPECT_NEAR(b.Size().x, 50.0f, 5.0f);
    EXPECT_NEAR(b.Size().z, 50.0f, 5.0f);
    // Scaled by 2 about the origin it floats above the ground.
    EXPECT_GT(b.lo.y * 2.0f, 20.0f);

    CMorphTargetData data;
    ASSERT_TRUE(data.Load("targets.xq2morph", mesh->GetVertexCount()));
    ASSERT_EQ(data.GetTargetCount(), 4);
    const size_t n = mesh->GetVertexCount();
    const float* d = data.GetData();
    // Targets are stored one after another with four floats per vertex, the first three being the
    // offset. With n = 100, vertex 5 of target 2 starts at (2 * 100 + 5) * 4 = 820, so the offset
    // is in 820 to 822 and the fourth value in 823.
    auto offset = [&](int t, size_t v)
    { return vec(d[(t * n + v) * 4], d[(t * n + v) * 4 + 1], d[(t * n + v) * 4 + 2]); };
    for (int t = 0; t < 4; ++t)
    {
        float mean = 0.0f, largest = 0.0f;
        for (size_t v = 0; v < n; ++v)
        {
            // Each vertex adds its share of the average, so no division follows the loop.
            mean += offset(t, v).Length() / static_cast<float>(n);
            largest = std::fmax(largest, offset(t, v).Length());
            const float w = d[(t * n + v) * 4 + 3];
            EXPECT_TRUE(w >= 0.0f && w <= 1.0f);
        }
        // Each target moves the whole surface noticeably and some of it a long way.
        EXPECT_GT(mean, 2.0f) << "target " << t;
        EXPECT_GT(largest, 10.0f) << "target " << t;
        // u stays below t, so each of the six pairs of targets is compared once. The mean distance
        // between matching vertices catches two targets that are both large but nearly alike.
        for (int u = 0; u < t; ++u)
        {
            float diff = 0.0f;
            for (size_t v = 0; v < n; ++v)
                diff += (offset(t, v) - offset(u, v)).Length() / static_cast<float>(n);
            EXPECT_GT(diff, 4.0f) << "targets " << u << " and " << t;
        }
    }
}

// Disabled until makedata's main lists GenerateTankData among its generators (one line in its
// generator table); then T34_ao.xq2 and its texture are part of every run folder.
TEST_F(GeneratedData, TankIsAboutSixHundredLongRestsOnTheGroundAndLoadsCleanly)
{
    CMODEL tank;
    ASSERT_TRUE(tank.Load("T34_ao.xq2", MODEL_LOAD::CPU_ONLY));
    // If the model gave no static triangles the box would stay inverted, and the checks for ground
    // contact and size would fail.
    const BOUNDS b = BoundsOf(StaticTriangles(tank));
    EXPECT_NEAR(b.lo.y, 0.0f, 1.0f);
    EXPECT_NEAR(b.Size().x, 300.0f, 30.0f);
    EXPECT_GT(b.Size().z, 580.0f); // hull and tracks about 600, the barrel reaches further
    EXPECT_LT(b.Size().z, 950.0f);
    EXPECT_GT(b.Size().y, 180.0f);
    EXPECT_LT(b.Size().y, 300.0f);
    // Fatal, because material 0 is read next.
    ASSERT_EQ(tank.GetMaterialCount(), 1);
    CImage texture;
    EXPECT_TRUE(texture.Load(tank.GetMaterial(0)->texture_name));
    ExpectNoErrorLines();
}
