// Imports read back through the system's own readers on a real GL context: for the third-party
// samples no error line in the log, the bone and vertex counts and clip lengths the files have, the
// clips' rotations equal to the source's keys (read here through Assimp), the morph samples' target
// counts, and a motion-capture walk that moves the capsule body's bones; for generated and sample
// clips, playback that puts every bone where the source's own keys put it, between keys too, and
// where a generated file's held and cubic-spline samplers put it.
#include "anim/animated_skeleton.h"
#include "anim/morph_target.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "gen_model_pose.h"
#include "gltf_fixture.h"
#include "import_fixtures.h"
#include "render/texture_manager.h"
#include "source_pose.h"
#include "support/gl_test_context.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
// A product of two stored rotations, each within 1e-5 of its exact value.
constexpr float kKeyTolerance = 2e-5f;
// Frames at 30 per second are about 0.033 s apart, so this pairs a clip key with a source key at
// the same instant and not with a neighbour.
constexpr double kSameTime = 1e-4;       // seconds
// Restoring w from x, y and z divides their error by |w|: at 0.1 it grows tenfold, and nearer zero
// without bound.
constexpr float kWellConditioned = 0.1f; // |w| of a stored rotation whose restored w keeps 1e-6

// Made on first use and shared by the tests of this program, so the window and context are created
// once.
GLTestContext& Context()
{
    static GLTestContext context(64, 64);
    return context;
}

// A run folder of the test: the fallback texture the texture cache starts with, and the import.
class ImportRunFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
        fs::create_directories("textury");
        fs::copy_file(std::string(ANIM_RUN_DIR) + "/textury/checker.bmp", "textury/checker.bmp");
    }
    void TearDown() override
    {
        CTextureManager::Instance().Release();
        CModelManager::Instance().Release();
    }

    // Imports sample (relative to the third-party folder) into the test folder.
    void ImportSample(const std::string& sample)
    {
        // The output argument "." is resolved in the folder the importer is started in, the test
        // folder. A failed assertion leaves just this helper; the calling test goes on to its own
        // checks.
        const RUN run = Import({kRealData + "/" + sample, "."}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // The imported STEM.xq2 with the clip file CLIP on channel 0 (into skeleton), and the source
    // STEM.gltf of the test folder as Assimp reads it (into scene, held by importer): what the
    // playback tests set side by side.
    void LoadForPlayback(const std::string& stem, const std::string& clip, Assimp::Importer& importer,
                         CAnimatedSkeleton*& skeleton, const aiScene*& scene)
    {
        CMODEL* loaded = nullptr;
        ASSERT_TRUE(CModelManager::Instance().AddModel((stem + ".xq2").c_str(), loaded));
        skeleton = loaded->GetAnimatedSkeleton();
        ASSERT_NE(skeleton, nullptr);
        skeleton->AddAnimation(clip.c_str(), 0);
        scene = importer.ReadFile(dir.Path() + "/" + stem + ".gltf", 0);
        ASSERT_TRUE(scene && scene->mNumAnimations == 1);
    }

    TempDir dir;
};

// The same on the third-party samples: skipped where they are absent.
class ImportedModel : public ImportRunFolder
{
protected:
    void SetUp() override
    {
        if (!HaveRealData())
            GTEST_SKIP() << "no third-party models under " << kRealData;
        ImportRunFolder::SetUp();
    }
};

vec4 Multiply(const vec4& a, const vec4& b)
{
    return vec4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

size_t VertexCount(const CMODEL& model)
{
    size_t n = 0;
    for (int i = 0; i < model.GetGeometryCount(); ++i)
    {
        const CMeshBase* mesh = model.GetMeshes()[static_cast<size_t>(i)];
        // The casts are unchecked and rely on Kind: anything other than GEOM_SKINNED is read as
        // CMeshGeom, so a further mesh kind would need its own branch here.
        n += mesh->Kind() == MESH_KIND::GEOM_SKINNED
                 ? static_cast<const CMeshGeomSkinned*>(mesh)->GetVertexCount()
                 : static_cast<const CMeshGeom*>(mesh)->GetVertexCount();
    }
    return n;
}

// Largest gaps between the played clip's bones and the source's nodes: world rotations in degrees,
// world positions in model units.
struct PLAYBACK_GAP
{
    double degrees = 0.0, distance = 0.0;
    int compared = 0; // bone poses compared
};

// The angle between a bone's world rotation and a source rotation, from their product's skew part
// and trace (accurate near zero, where the arc cosine of the trace is not).
double DegreesApart(const mat4& world, const DMAT4& source)
{
    aiVector3t<double> scale, position;
    aiQuaterniont<double> rotation;
    source.Decompose(scale, rotation, position);
    const aiMatrix3x3t<double> s = rotation.GetMatrix();
    const double rows[3][3] = {{s.a1, s.a2, s.a3}, {s.b1, s.b2, s.b3}, {s.c1, s.c2, s.c3}};
    double d[3][3] = {}; // world's rotation transposed times the source's
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                d[i][j] += static_cast<double>(world.At(k, i)) * rows[k][j];
    const double skew = std::sqrt(std::pow(d[2][1] - d[1][2], 2) + std::pow(d[0][2] - d[2][0], 2) +
                                  std::pow(d[1][0] - d[0][1], 2));
    return std::atan2(0.5 * skew, 0.5 * (d[0][0] + d[1][1] + d[2][2] - 1.0)) * 180.0 / M_PI;
}

// The bone's bind pose in the source's scene: from its mesh's offset matrix, else its node's rest.
DMAT4 SourceBind(const aiScene& scene, const aiNode* node)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        for (unsigned b = 0; b < scene.mMeshes[m]->mNumBones; ++b)
            if (scene.mMeshes[m]->mBones[b]->mName == node->mName)
            {
                const aiNode* meshNode = nullptr;
                std::vector<const aiNode*> stack{scene.mRootNode};
                while (!stack.empty() && !meshNode)
                {
                    const aiNode* n = stack.back();
                    stack.pop_back();
                    for (unsigned k = 0; k < n->mNumMeshes; ++k)
                        meshNode = n->mMeshes[k] == m ? n : meshNode;
                    for (unsigned c = 0; c < n->mNumChildren; ++c)
                        stack.push_back(n->mChildren[c]);
                }
                return NodeGlobalAt(nullptr, meshNode, 0.0) *
                       ToDouble4(scene.mMeshes[m]->mBones[b]->mOffsetMatrix).Inverse();
            }
    return NodeGlobalAt(nullptr, node, 0.0);
}

// A source node's transform in the scene at seconds into the clip.
using SOURCE_AT = std::function<DMAT4(const aiNode*, double)>;

// The pose Assimp's keys give the nodes.
SOURCE_AT AssimpKeys(const aiAnimation& animation)
{
    return [&animation](const aiNode* node, double seconds)
    { return NodeGlobalAt(&animation, node, seconds); };
}

// Plays clip 0 of the skeleton with translation tracks on, steps times and compares every bone with
// its source node at the playback's time. Model space is the source's scaled by scale and shifted so
// that the first bone's bind pose lands where the model puts it.
PLAYBACK_GAP PlaybackGap(CAnimatedSkeleton& skeleton, const aiScene& scene, const SOURCE_AT& sourceAt,
                         double scale, double step, int steps)
{
    const CSkeleton& bones = skeleton.GetSkeleton();
    const CBone* first = bones.GetBone(0);
    const aiNode* firstNode = scene.mRootNode->FindNode(first->GetName().c_str());
    const vec bind = first->InverseBind().Inverse().GetTranslation();
    const DMAT4 sourceBind = SourceBind(scene, firstNode);
    const aiVector3t<double> shift = aiVector3t<double>(bind.x, bind.y, bind.z) -
                                     aiVector3t<double>(sourceBind.a4, sourceBind.b4, sourceBind.c4) * scale;
    skeleton.SetTranslationTracks(true);
    skeleton.PlayAnimation(0);
    PLAYBACK_GAP gap;
    float played = 0.0f; // the clips' clocks add the steps in single precision too
    for (int k = 0; k < steps; ++k)
    {
        skeleton.Update(static_cast<float>(step));
        played += static_cast<float>(step);
        for (unsigned i = 0; i < bones.GetBoneCount(); ++i)
        {
            const CBone* bone = bones.GetBone(static_cast<int>(i));
            const aiNode* node = scene.mRootNode->FindNode(bone->GetName().c_str());
            if (!node)
                continue;
            const DMAT4 source = sourceAt(node, played);
            const aiVector3t<double> at = aiVector3t<double>(source.a4, source.b4, source.c4) * scale + shift;
            const vec got = bone->World().GetTranslation();
            gap.degrees = std::max(gap.degrees, DegreesApart(bone->World(), source));
            gap.distance = std::max(gap.distance, (aiVector3t<double>(got.x, got.y, got.z) - at).Length());
            ++gap.compared;
        }
    }
    return gap;
}

// The scale the model line of an import's summary names.
double SummaryScale(const std::string& out)
{
    const size_t at = out.find(", scale ");
    return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + 8);
}

aiQuaternion Turn(float degrees, aiVector3D axis)
{
    return aiQuaternion(axis.Normalize(), degrees * static_cast<float>(M_PI) / 180.0f);
}

// Three joints in a chain, each with a rest offset and turn of its own and a triangle of the body.
GEN_MODEL Chain()
{
    GEN_MODEL model;
    model.skin.parents = {-1, 0, 1};
    model.skin.vertexJoint = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    model.skin.offsets = {{0.2f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.1f}, {0.0f, 0.8f, 0.0f}};
    for (const aiQuaternion& q : {Turn(10, {0, 1, 0}), Turn(25, {1, 0, 0}), Turn(-15, {0, 0, 1})})
        model.skin.turns.push_back({q.x, q.y, q.z, q.w});
    return model;
}
} // namespace

TEST_F(ImportRunFolder, ATranslatedJointGetsPositionKeysAndPlaysWhereTheSourcePutsIt)
{
    GEN_MODEL model = Chain();
    GEN_CLIP clip{"slide", {0.0f, 0.5f, 1.0f}, {}};
    for (const aiQuaternion& q : {Turn(10, {0, 1, 0}), Turn(50, {0, 0, 1}), Turn(10, {0, 1, 0})})
        clip.rotations.push_back({q.x, q.y, q.z, q.w});
    // Joint 1 slides away from its rest offset and back, on key times of its own.
    model.tracks.push_back(GEN_TRACK{
        0, 1, "translation", {0.0f, 0.4f, 1.0f}, {0.0f, 1.0f, 0.1f, 0.6f, 1.5f, -0.2f, 0.0f, 1.0f, 0.1f}});
    model.clips = {clip};
    dir.WriteFile("chain.gltf", GltfOf(model));
    const RUN run = Import({"chain.gltf", "."}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("chain_slide.xqa: clip 1 of 1, 1.000 s, 30 frames, 2 bones; 1 bone moves by "
                           "translation (joint1)"),
              std::string::npos)
        << run.out;
    const std::string bytes = Bytes("chain_slide.xqa");
    // Position keys on joint 1 only: the block's position count, read past the id.
    const XQA_FILE file = ReadClip(bytes);
    ASSERT_EQ(file.bones.size(), 2u) << "joint 0 turns, joint 1 slides; joint 2 keeps its bind pose";
    size_t at = 6;
    for (const auto& block : file.bones)
    {
        const int32_t id = Take<int32_t>(bytes, at);
        const int32_t positions = Take<int32_t>(bytes, at);
        EXPECT_EQ(positions > 0, id == 1) << "bone " << id;
        at += static_cast<size_t>(positions) * 16 + 4 + block.second.size() * 16;
    }

    Assimp::Importer importer;
    CAnimatedSkeleton* skeleton = nullptr;
    const aiScene* scene = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadForPlayback("chain", "chain_slide.xqa", importer, skeleton, scene));
    const double scale = SummaryScale(run.out);
    ASSERT_GT(scale, 0.0) << run.out;
    const PLAYBACK_GAP gap =
        PlaybackGap(*skeleton, *scene, AssimpKeys(*scene->mAnimations[0]), scale, 0.15, 6);
    EXPECT_EQ(gap.compared, 18);
    EXPECT_LT(gap.distance, 1e-3 * 180.0) << "model units of a figure 180 tall";
    EXPECT_LT(gap.degrees, 0.01);
    const std::string log = fixtures::Log(dir);
    EXPECT_EQ(log.find("<!>"), std::string::npos) << log;
}

// Motion capture stands on its capture floor: a BVH's hips rest at the origin while its frames hold
// them over the floor, so the clip's lowest joint goes where the bind pose's lowest joint stands (not
// the frames' hip height above it).
TEST_F(ImportRunFolder, AMotionCaptureWalkKeepsItsFeetOnTheFloor)
{
    const char* bvh =
        "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 6 Xposition Yposition Zposition Zrotation "
        "Xrotation Yrotation\n JOINT Spine\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
        "  End Site\n  {\n   OFFSET 0 40 0\n  }\n }\n JOINT LeftLeg\n {\n  OFFSET 8 0 0\n  CHANNELS 3 "
        "Zrotation Xrotation Yrotation\n  End Site\n  {\n   OFFSET 0 -80 0\n  }\n }\n JOINT RightLeg\n {\n"
        "  OFFSET -8 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n  End Site\n  {\n   OFFSET 0 -80 0\n"
        "  }\n }\n}\nMOTION\nFrames: 3\nFrame Time: 0.5\n"
        "0 80 0 0 0 0  0 0 0  0 -20 0  0 20 0\n"
        "0 82 20 0 0 0  0 0 0  0 0 0  0 0 0\n"
        "0 80 40 0 0 0  0 0 0  0 20 0  0 -20 0\n";
    dir.WriteFile("walker.bvh", bvh);
    const RUN run = Import({"walker.bvh", "."}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    CMODEL* loaded = nullptr;
    ASSERT_TRUE(CModelManager::Instance().AddModel("walker.xq2", loaded));
    CAnimatedSkeleton* skeleton = loaded->GetAnimatedSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const CSkeleton& bones = skeleton->GetSkeleton();
    const auto lowest = [&bones]
    {
        float low = 1e30f;
        for (unsigned b = 0; b < bones.GetBoneCount(); ++b)
            low = std::min(low, bones.GetBone(static_cast<int>(b))->World().m[13]);
        return low;
    };
    const float bindLow = lowest();
    skeleton->AddAnimation("walker_Motion.xqa", 0);
    skeleton->SetTranslationTracks(true);
    skeleton->PlayAnimation(0);
    float clipLow = 1e30f;
    for (int frame = 0; frame < 20; ++frame)
    {
        skeleton->Update(0.05f);
        clipLow = std::min(clipLow, lowest());
    }
    EXPECT_NEAR(clipLow, bindLow, 0.02f * 180.0f)
        << "bind pose's lowest joint " << bindLow << ", the walk's " << clipLow;
}

struct SKIN_SAMPLE
{
    const char* file;
    const char* name;                               // what the outputs are named after
    unsigned bones;                                 // the skin's joints
    size_t vertices;                                // the file's vertices
    std::vector<std::pair<const char*, int>> clips; // clip and its length in frames at 30 per second
};

// Each clip is read twice: ReadClip takes the stored length straight from the bytes, then
// AddAnimation loads it through the engine. The latter's outcome is judged by the log check that
// ends each round.
TEST_F(ImportedModel, EverySkinnedSampleLoadsWithItsCountsAndClipLengths)
{
    const SKIN_SAMPLE samples[] = {
        {"gltf/CesiumMan.glb", "CesiumMan", 19, 3273, {{"clip0", 60}}},
        {"gltf/RiggedFigure.glb", "RiggedFigure", 19, 370, {{"clip0", 38}}},
        {"gltf/RiggedSimple.glb", "RiggedSimple", 2, 96, {{"clip0", 62}}},
        {"gltf/SimpleSkin/SimpleSkin.gltf", "SimpleSkin", 2, 10, {{"clip0", 165}}},
        {"gltf/quad_skin_assimp_export.glb", "quad_skin_assimp_export", 10, 4, {}},
        {"gltf/cge_avatar/avatar.gltf",
         "avatar",
         17,
         4306,
         {{"bored", 32}, {"crouch", 43}, {"idle", 115}, {"run", 24}, {"walk", 18}}},
    };
    for (const SKIN_SAMPLE& s : samples)
    {
        SCOPED_TRACE(s.file);
        ImportSample(s.file);
        CMODEL* model = nullptr;
        ASSERT_TRUE(CModelManager::Instance().AddModel((std::string(s.name) + ".xq2").c_str(), model));
        ASSERT_NE(model->GetAnimatedSkeleton(), nullptr);
        EXPECT_EQ(model->GetAnimatedSkeleton()->GetSkeleton().GetBoneCount(), s.bones);
        EXPECT_EQ(VertexCount(*model), s.vertices);
        for (const auto& clip : s.clips)
        {
            const std::string path = std::string(s.name) + "_" + clip.first + ".xqa";
            EXPECT_EQ(ReadClip(Bytes(path)).total, clip.second) << path;
            model->GetAnimatedSkeleton()->AddAnimation(path, 0);
        }
        // The log belongs to the test folder and covers the whole test so far, so an error from an
        // earlier sample shows up again under the later ones.
        const std::string log = fixtures::Log(dir);
        EXPECT_EQ(log.find("<!>"), std::string::npos) << log;
    }
}

TEST_F(ImportedModel, ClipRotationsAtTheirKeysEqualTheSourceKeys)
{
    for (const char* sample : {"gltf/CesiumMan.glb", "gltf/RiggedFigure.glb", "gltf/cge_avatar/avatar.gltf"})
    {
        SCOPED_TRACE(sample);
        ImportSample(sample);
        const std::string name = fs::path(sample).stem().string();
        CMODEL* model = nullptr;
        ASSERT_TRUE(CModelManager::Instance().AddModel((name + ".xq2").c_str(), model));
        const CSkeleton& skeleton = model->GetAnimatedSkeleton()->GetSkeleton();

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kRealData + "/" + sample, 0);
        ASSERT_NE(scene, nullptr);
        ASSERT_GT(scene->mNumAnimations, 0u);
        const aiAnimation* animation = scene->mAnimations[0];
        const std::string clipName = animation->mName.length ? animation->mName.C_Str() : "clip0";
        const XQA_FILE clip = ReadClip(Bytes(name + "_" + clipName + ".xqa"));
        const double tps = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0;
        int compared = 0;
        for (const auto& bone : clip.bones)
        {
            const CBone* b = skeleton.GetBone(bone.first);
            ASSERT_NE(b, nullptr);
            const aiNode* node = scene->mRootNode->FindNode(b->GetName().c_str());
            ASSERT_NE(node, nullptr);
            // Bones whose parent is their node's parent: bind rotation times clip rotation is the key.
            if (!b->GetParent() || !node->mParent ||
                b->GetParent()->GetName() != node->mParent->mName.C_Str())
                continue;
            const aiNodeAnim* channel = nullptr;
            for (unsigned c = 0; c < animation->mNumChannels; ++c)
                if (!channel && animation->mChannels[c]->mNodeName == node->mName)
                    channel = animation->mChannels[c];
            if (!channel)
                continue;
            const vec4 bind = b->BindLocal().ToQuaternion();
            for (const XQA_KEY& key : bone.second)
                for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
                {
                    const aiQuatKey& source = channel->mRotationKeys[k];
                    // The files restore w from x, y, z: near w = 0 that loses digits the format does not
                    // hold.
                    if (std::fabs(source.mTime / tps - key.frame / 30.0) > kSameTime ||
                        std::fabs(key.rotation.w) < kWellConditioned || std::fabs(bind.w) < kWellConditioned)
                        continue;
                    const vec4 got = Multiply(bind, key.rotation);
                    const float sign = got.w * source.mValue.w + got.x * source.mValue.x +
                                                   got.y * source.mValue.y + got.z * source.mValue.z <
                                               0.0f
                                           ? -1.0f
                                           : 1.0f;
                    EXPECT_NEAR(got.x * sign, source.mValue.x, kKeyTolerance)
                        << b->GetName() << " frame " << key.frame;
                    EXPECT_NEAR(got.y * sign, source.mValue.y, kKeyTolerance)
                        << b->GetName() << " frame " << key.frame;
                    EXPECT_NEAR(got.z * sign, source.mValue.z, kKeyTolerance)
                        << b->GetName() << " frame " << key.frame;
                    EXPECT_NEAR(got.w * sign, source.mValue.w, kKeyTolerance)
                        << b->GetName() << " frame " << key.frame;
                    ++compared;
                }
        }
        EXPECT_GT(compared, 0) << "keys compared";
        CTextureManager::Instance().Release();
        CModelManager::Instance().Release();
    }
}

TEST_F(ImportedModel, MorphSamplesGiveTheirTargetCounts)
{
    const std::pair<const char*, int> samples[] = {
        {"morph/AnimatedMorphCube/AnimatedMorphCube.gltf", 2},
        {"morph/AnimatedMorphSphere/AnimatedMorphSphere.gltf", 2},
        {"morph/SimpleMorph/SimpleMorph.gltf", 2},
        {"morph/MorphPrimitivesTest/MorphPrimitivesTest.gltf", 1},
    };
    for (const auto& s : samples)
    {
        SCOPED_TRACE(s.first);
        ImportSample(s.first);
        const std::string name = fs::path(s.first).stem().string();
        CMODEL* model = nullptr;
        ASSERT_TRUE(CModelManager::Instance().AddModel((name + ".xq2").c_str(), model));
        ASSERT_GT(model->GetGeometryCount(), 0);
        // Checked before the unchecked cast below: morph samples are expected as plain, unskinned
        // geometry.
        ASSERT_EQ(model->GetMeshes().front()->Kind(), MESH_KIND::GEOM);
        const auto* mesh = static_cast<const CMeshGeom*>(model->GetMeshes().front());
        CMorphTargetData data;
        // Load is given the mesh's vertex count, so the morph file is read against the model it
        // was imported with.
        ASSERT_TRUE(data.Load((name + ".xq2morph").c_str(), mesh->GetVertexCount()));
        EXPECT_EQ(data.GetTargetCount(), s.second);
        const std::string log = fixtures::Log(dir);
        EXPECT_EQ(log.find("<!>"), std::string::npos) << log;
    }
}

TEST_F(ImportedModel, MotionCaptureWalkImportsAndPlays)
{
    const RUN run = Import({kRealData + "/bvh/cmu_walk.bvh", "."}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("cmu_walk_Motion.xqa: clip 1 of 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 bone moves by translation (Hips)"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("translation"), std::string::npos) << run.err;
    CMODEL* model = nullptr;
    ASSERT_TRUE(CModelManager::Instance().AddModel("cmu_walk.xq2", model));
    CAnimatedSkeleton* skeleton = model->GetAnimatedSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_GT(VertexCount(*model), 0u) << "the capsule body";
    skeleton->AddAnimation("cmu_walk_Motion.xqa", 0);
    skeleton->PlayAnimation(0);
    const CSkeleton& bones = skeleton->GetSkeleton();
    std::vector<vec> before;
    skeleton->Update(0.1f);
    for (unsigned i = 0; i < bones.GetBoneCount(); ++i)
        before.push_back(bones.GetBone(static_cast<int>(i))->World().GetTranslation());
    for (int step = 0; step < 15; ++step)
        skeleton->Update(1.0f / 30.0f);
    float moved = 0.0f;
    for (unsigned i = 0; i < bones.GetBoneCount(); ++i)
    {
        const vec p = bones.GetBone(static_cast<int>(i))->World().GetTranslation();
        moved = std::max(moved, (p - before[i]).Length());
    }
    EXPECT_GT(moved, 5.0f)
        << "a foot or a hand moves by more than 5 units of a 180-unit figure in half a second";
    const std::string log = fixtures::Log(dir);
    EXPECT_EQ(log.find("<!>"), std::string::npos) << log;
}

TEST_F(ImportRunFolder, PlaybackOfA24FrameClipFollowsTheSourceBetweenItsKeys)
{
    GEN_MODEL model = Chain();
    GEN_CLIP clip{"sway", {}, {}};
    GEN_TRACK turn{0, 1, "rotation", {}, {}}, slide{0, 1, "translation", {}, {}};
    for (int k = 0; k <= 24; ++k) // joint 0 and joint 1 turn back and forth at 24 keys a second
    {
        const float t = static_cast<float>(k) / 24.0f;
        const float swing = (k % 2 ? 20.0f : -20.0f) + 4.0f * static_cast<float>(k);
        clip.times.push_back(t);
        const aiQuaternion q = Turn(swing, {0.3f, 1.0f, 0.2f}), r = Turn(-swing, {1.0f, 0.0f, 0.4f});
        clip.rotations.push_back({q.x, q.y, q.z, q.w});
        turn.times.push_back(t);
        turn.values.insert(turn.values.end(), {r.x, r.y, r.z, r.w});
    }
    for (int k = 0; k <= 7; ++k) // and joint 1 slides on key times of its own
    {
        slide.times.push_back(static_cast<float>(k) / 7.0f);
        slide.values.insert(slide.values.end(),
                            {0.1f * static_cast<float>(k % 3), 1.0f, 0.05f * static_cast<float>(k)});
    }
    model.tracks = {turn, slide};
    model.clips = {clip};
    dir.WriteFile("sway.gltf", GltfOf(model));
    const RUN run = Import({"sway.gltf", "."}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Assimp::Importer importer;
    CAnimatedSkeleton* skeleton = nullptr;
    const aiScene* scene = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadForPlayback("sway", "sway_sway.xqa", importer, skeleton, scene));
    // Steps of 1/97 s fall between the keys of both rates.
    const PLAYBACK_GAP gap = PlaybackGap(*skeleton, *scene, AssimpKeys(*scene->mAnimations[0]),
                                         SummaryScale(run.out), 1.0 / 97.0, 96);
    EXPECT_EQ(gap.compared, 3 * 96);
    EXPECT_LT(gap.degrees, 0.01);
    EXPECT_LT(gap.distance, 1e-3 * 180.0);
}

// Three joints, one per interpolation: joint 0 turns on linear keys, joint 1 turns and slides on held
// keys, joint 2 turns and slides on cubic splines with steep tangents. Playback between the keys
// follows the file's definition (computed here from the samplers), which Assimp's keys alone miss.
TEST_F(ImportRunFolder, PlaybackOfStepAndCubicSplineSamplersFollowsTheirDefinition)
{
    GEN_MODEL model = Chain();
    model.clips = {GEN_CLIP{"modes", {}, {}}};
    GEN_TRACK linear{0, 0, "rotation", {}, {}, "LINEAR"}, held{0, 1, "rotation", {}, {}, "STEP"},
        heldSlide{0, 1, "translation", {}, {}, "STEP"}, spline{0, 2, "rotation", {}, {}, "CUBICSPLINE"},
        splineSlide{0, 2, "translation", {}, {}, "CUBICSPLINE"};
    for (int k = 0; k <= 4; ++k) // keys every 0.25 s
    {
        const float t = 0.25f * static_cast<float>(k), sign = k % 2 ? 1.0f : -1.0f;
        for (GEN_TRACK* track : {&linear, &held, &heldSlide, &spline, &splineSlide})
            track->times.push_back(t);
        const aiQuaternion a = Turn(30.0f * static_cast<float>(k), {0.2f, 1.0f, 0.1f});
        const aiQuaternion b = Turn(sign * 40.0f, {1.0f, 0.3f, 0.0f});
        const aiQuaternion c = Turn(sign * 35.0f + 10.0f * static_cast<float>(k), {0.0f, 0.4f, 1.0f});
        linear.values.insert(linear.values.end(), {a.x, a.y, a.z, a.w});
        held.values.insert(held.values.end(), {b.x, b.y, b.z, b.w});
        heldSlide.values.insert(heldSlide.values.end(), {0.1f * static_cast<float>(k), 1.0f, 0.2f * sign});
        // In-tangent, value, out-tangent (units per second).
        spline.values.insert(spline.values.end(), {2.5f * sign, -1.5f, 0.8f, 0.3f, c.x, c.y, c.z, c.w,
                                                   -2.0f * sign, 1.2f, -0.6f, 0.4f});
        splineSlide.values.insert(splineSlide.values.end(),
                                  {3.0f * sign, 0.0f, -2.0f, 0.0f, 0.8f + 0.1f * static_cast<float>(k), 0.0f,
                                   -1.0f * sign, 2.0f, 1.5f});
    }
    model.tracks = {linear, held, heldSlide, spline, splineSlide};
    dir.WriteFile("modes.gltf", GltfOf(model));
    const RUN run = Import({"modes.gltf", "."}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Assimp::Importer importer;
    CAnimatedSkeleton* skeleton = nullptr;
    const aiScene* scene = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadForPlayback("modes", "modes_modes.xqa", importer, skeleton, scene));
    const SOURCE_AT defined = [&model](const aiNode* node, double seconds)
    { return GeneratedGlobalAt(model, std::atoi(node->mName.C_Str() + 5), seconds); }; // "jointN"
    // Steps of 1/97 s fall between the keys, never within the 1 ms before a key where a held value
    // gives way to the next.
    const double scale = SummaryScale(run.out);
    const PLAYBACK_GAP gap = PlaybackGap(*skeleton, *scene, defined, scale, 1.0 / 97.0, 96);
    EXPECT_EQ(gap.compared, 3 * 96);
    EXPECT_LT(gap.degrees, 0.01);
    EXPECT_LT(gap.distance, 1e-3 * 180.0);
    // Assimp's keys, played linearly, are far from the definition: the test tells the two apart.
    double linearDegrees = 0.0, linearDistance = 0.0;
    for (int k = 1; k <= 96; ++k)
        for (int joint = 1; joint <= 2; ++joint)
        {
            const aiNode* node = scene->mRootNode->FindNode(("joint" + std::to_string(joint)).c_str());
            ASSERT_NE(node, nullptr);
            const DMAT4 a = defined(node, k / 97.0), b = NodeGlobalAt(scene->mAnimations[0], node, k / 97.0);
            aiVector3t<double> scaleA, scaleB, atA, atB;
            aiQuaterniont<double> turnA, turnB;
            a.Decompose(scaleA, turnA, atA);
            b.Decompose(scaleB, turnB, atB);
            const double dot =
                std::fabs(turnA.w * turnB.w + turnA.x * turnB.x + turnA.y * turnB.y + turnA.z * turnB.z);
            linearDegrees = std::max(linearDegrees, 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / M_PI);
            linearDistance = std::max(linearDistance, (atA - atB).Length() * scale);
        }
    EXPECT_GT(linearDegrees, 1.0);
    EXPECT_GT(linearDistance, 1e-2 * 180.0);
}

TEST_F(ImportedModel, PlaybackOfTheSamplesFollowsTheSourceBetweenItsKeys)
{
    for (const char* sample : {"gltf/CesiumMan.glb", "gltf/cge_avatar/avatar.gltf", "gltf/RiggedSimple.glb"})
    {
        SCOPED_TRACE(sample);
        const RUN run = Import({kRealData + "/" + sample, "."}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string name = fs::path(sample).stem().string();
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kRealData + "/" + sample, 0);
        ASSERT_TRUE(scene && scene->mNumAnimations > 0);
        const aiAnimation* animation = scene->mAnimations[0];
        const std::string clipName = animation->mName.length ? animation->mName.C_Str() : "clip0";
        CMODEL* model = nullptr;
        ASSERT_TRUE(CModelManager::Instance().AddModel((name + ".xq2").c_str(), model));
        model->GetAnimatedSkeleton()->AddAnimation(name + "_" + clipName + ".xqa", 0);
        const double seconds = animation->mDuration / animation->mTicksPerSecond;
        const int steps = static_cast<int>(seconds * 97.0) - 1;
        const PLAYBACK_GAP gap = PlaybackGap(*model->GetAnimatedSkeleton(), *scene, AssimpKeys(*animation),
                                             SummaryScale(run.out), 1.0 / 97.0, steps);
        EXPECT_GT(gap.compared, steps);
        EXPECT_LT(gap.degrees, 0.01);
        // Bones whose translation stays within 0.1 % of the height of their bind translation keep it.
        EXPECT_LT(gap.distance, 2e-3 * 180.0);
        CTextureManager::Instance().Release();
        CModelManager::Instance().Release();
    }
}
