// The third-party samples imported and read back through the system's own readers on a real GL
// context: no error line in the log, the bone and vertex counts and clip lengths the files have,
// the clips' rotations equal to the source's keys (read here through Assimp), the morph samples'
// target counts, and a motion-capture walk that moves the capsule body's bones.
#include "anim/animated_skeleton.h"
#include "anim/morph_target.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "import_fixtures.h"
#include "render/texture_manager.h"
#include "support/gl_test_context.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
// A product of two stored rotations, each within 1e-5 of its exact value.
constexpr float kKeyTolerance = 2e-5f;
constexpr double kSameTime = 1e-4;       // seconds
constexpr float kWellConditioned = 0.1f; // |w| of a stored rotation whose restored w keeps 1e-6

GLTestContext& Context()
{
    static GLTestContext context(64, 64);
    return context;
}

// A run folder of the test: the fallback texture the texture cache starts with, and the import.
class ImportedModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveRealData())
            GTEST_SKIP() << "no third-party models under " << kRealData;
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
        const RUN run = Import({kRealData + "/" + sample, "."}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
    }

    TempDir dir;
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
        n += mesh->Kind() == MESH_KIND::GEOM_SKINNED
                 ? static_cast<const CMeshGeomSkinned*>(mesh)->GetVertexCount()
                 : static_cast<const CMeshGeom*>(mesh)->GetVertexCount();
    }
    return n;
}

} // namespace

struct SKIN_SAMPLE
{
    const char* file;
    const char* name;                               // what the outputs are named after
    unsigned bones;                                 // the skin's joints
    size_t vertices;                                // the file's vertices
    std::vector<std::pair<const char*, int>> clips; // clip and its length in frames at 30 per second
};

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
                        std::fabs(key.rotation.w) < kWellConditioned ||
                        std::fabs(bind.w) < kWellConditioned)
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
        ASSERT_EQ(model->GetMeshes().front()->Kind(), MESH_KIND::GEOM);
        const auto* mesh = static_cast<const CMeshGeom*>(model->GetMeshes().front());
        CMorphTargetData data;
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
    EXPECT_NE(run.err.find("clip Motion: translation keys dropped"), std::string::npos) << run.err;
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
