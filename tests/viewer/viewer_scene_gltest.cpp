// The viewer's scene in the test program's window, as the viewer window runs it: the keys 1-8 cross-
// fade between clips, U layers clips over the upper body, A adds a clip's motion on top, Space stops
// the animation, B the skeleton, M walks through the morph targets and back to the base shape, the
// wheel and F move the camera; no GL error on the way.
#include "anim/animated_skeleton.h"
#include "anim/controller_manager.h"
#include "anim/morph_target_controller.h"
#include "anim/pose_math.h"
#include "assets/model.h"
#include "core/input.h"
#include "demo/scene_fixture.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/morph_writer.h"
#include "viewer/viewer_scene.h"
#include "support/tolerances.h"
#include "viewer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scene_test;
using namespace viewer_test;

namespace
{
// A two-bone column 200 units tall: the lower half follows bone 0, the upper half bone 1.
MODEL_RECORD Column()
{
    MODEL_RECORD model;
    MESH_RECORD mesh;
    mesh.name = "column";
    mesh.kind = MESH_KIND::GEOM_SKINNED;
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side)
        {
            SKINNED_VERTEX_RECORD v;
            v.x = side ? 20.0f : -20.0f;
            v.y = 100.0f * static_cast<float>(row);
            v.influences = {SKIN_INFLUENCE{row < 2 ? 0 : 1, 1.0f}};
            mesh.skinned_vertices.push_back(v);
        }
    for (uint16_t row = 0; row < 2; ++row)
    {
        const uint16_t a = static_cast<uint16_t>(row * 2);
        mesh.triangles.push_back(TRIANGLE{{a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3)}});
        mesh.triangles.push_back(TRIANGLE{{a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)}});
    }
    model.meshes.push_back(mesh);
    MATERIAL_RECORD material;
    material.name = "stone";
    material.texture = "checker.bmp";
    model.materials.push_back(material);
    model.bones = RootAndTop(100.0f);
    return model;
}

// Bone 1 turned by angle (radians) about axis z or x, held for a second.
ANIM_CLIP Bend(bool aboutZ, float angle)
{
    return TurnOfTop(aboutZ, angle, angle);
}

// Bones 0 and 1 both turned by angle (radians) about axis z or x, held for a second.
ANIM_CLIP BendBoth(bool aboutZ, float angle)
{
    ANIM_CLIP clip = Bend(aboutZ, angle);
    ANIM_BONE_BLOCK root = clip.bones.front();
    root.bone_id = 0;
    clip.bones.insert(clip.bones.begin(), root);
    return clip;
}

// One triangle with two morph targets.
MODEL_RECORD Triangle()
{
    MODEL_RECORD model;
    MESH_RECORD mesh;
    mesh.name = "shape";
    mesh.kind = MESH_KIND::GEOM;
    mesh.vertices = {VERTEX_POS_UV{-50, 0, 0, 0, 0}, VERTEX_POS_UV{50, 0, 0, 1, 0},
                     VERTEX_POS_UV{0, 100, 0, 0.5f, 1}};
    mesh.triangles = {TRIANGLE{{0, 1, 2}}};
    model.meshes.push_back(mesh);
    MATERIAL_RECORD material;
    material.name = "paint";
    material.texture = "checker.bmp";
    model.materials.push_back(material);
    return model;
}

class ViewerSceneGL : public SceneGL
{
protected:
    void TearDown() override
    {
        // The viewer has to go before the base class takes down what it was running on, so the
        // reset comes first.
        viewer.reset();
        SceneGL::TearDown();
    }

    bool StartViewer(const VIEWER_CONTENT& content)
    {
        // The timer is made before the viewer, whose constructor receives it by reference.
        timer = std::make_unique<CTimer>();
        viewer = std::make_unique<CViewerScene>(*timer, content);
        return viewer->Init();
    }

    // The model with two clips that turn both its bones, about z and about x.
    // The column with two clips bending its top bone about z and about x.
    bool StartWithColumnClips()
    {
        std::string problem;
        if (!SaveModel("column.xq2", Column(), &problem))
        {
            ADD_FAILURE() << problem;
            return false;
        }
        if (!SaveAnimation("column_z.xqa", Bend(true, 0.5f)) ||
            !SaveAnimation("column_x.xqa", Bend(false, 0.5f)))
            return false;
        VIEWER_CONTENT content;
        content.model = "column.xq2";
        content.clips = {"column_z.xqa", "column_x.xqa"};
        return StartViewer(content);
    }

    bool StartWithBothClips(const MODEL_RECORD& model)
    {
        std::string problem;
        if (!SaveModel("column.xq2", model, &problem))
        {
            ADD_FAILURE() << problem;
            return false;
        }
        if (!SaveAnimation("both_z.xqa", BendBoth(true, 0.5f)) ||
            !SaveAnimation("both_x.xqa", BendBoth(false, 0.5f)))
            return false;
        VIEWER_CONTENT content;
        content.model = "column.xq2";
        content.clips = {"both_z.xqa", "both_x.xqa"};
        return StartViewer(content);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunViewerFrame(*viewer, *timer);
    }

    void Press(unsigned char key)
    {
        CInput::Instance().PressKey(key);
        // One frame runs after the key so that the viewer can react to it. A press therefore also
        // advances the clock by one tick, which the frame counts in the tests include.
        Frames(1);
    }

    std::unique_ptr<CViewerScene> viewer;
};
} // namespace

TEST_F(ViewerSceneGL, KeysPlayPauseAndShowTheColumn)
{
    ASSERT_TRUE(StartWithColumnClips());
    EXPECT_EQ(viewer->GetPlayingClip(), 0) << "the first clip plays from the start";
    Frames(3);

    // Column 0 of bone 1's world matrix is its x axis: turned about z by clip 1, not by clip 2.
    const float sinHalf = std::sin(0.5f);
    const auto xAxisY = [this] { return viewer->GetSkeleton()->GetSkeleton().GetBone(1)->World()[1]; };
    const auto zAxisY = [this] { return viewer->GetSkeleton()->GetSkeleton().GetBone(1)->World()[9]; };
    EXPECT_NEAR(std::fabs(xAxisY()), sinHalf, kLooseTolerance);
    EXPECT_NEAR(zAxisY(), 0.0f, kLooseTolerance);
    EXPECT_EQ(viewer->GetLabel(), "1 z (column_z.xqa)") << "the clip's name, then its file";
    Press('2');
    EXPECT_EQ(viewer->GetPlayingClip(), 1);
    EXPECT_EQ(viewer->GetLabel(), "2 x (column_x.xqa)");
    Frames(31); // half of the one-second cross-fade at 64 frames per second
    EXPECT_GT(std::fabs(xAxisY()), 0.1f) << "still partly the first clip";
    EXPECT_LT(std::fabs(xAxisY()), sinHalf - 0.1f);
    EXPECT_GT(std::fabs(zAxisY()), 0.1f) << "already partly the second";
    Frames(60);
    EXPECT_NEAR(xAxisY(), 0.0f, kLooseTolerance);
    EXPECT_NEAR(std::fabs(zAxisY()), sinHalf, kLooseTolerance);

    Press('9'); // no ninth key
    EXPECT_EQ(viewer->GetLabel(), "2 x (column_x.xqa)");
    Press('8'); // no eighth clip
    EXPECT_EQ(viewer->GetPlayingClip(), 1);
    EXPECT_EQ(viewer->GetLabel(), "2 x (column_x.xqa) | no clip 8") << "the clip plays on";
    Press('2');
    EXPECT_EQ(viewer->GetLabel(), "2 x (column_x.xqa)");

    Press(CViewerScene::kKeyPause);
    EXPECT_TRUE(viewer->IsPaused());
    Press(CViewerScene::kKeySkeleton);
    EXPECT_FALSE(viewer->IsSkeletonShown());
    Press(CViewerScene::kKeySkeleton);
    EXPECT_TRUE(viewer->IsSkeletonShown());

    const float distance = viewer->GetCamera().distance;
    viewer->OnWheel(2.0f);
    Frames(1);
    EXPECT_LT(viewer->GetCamera().distance, distance);
    Press(CViewerScene::kKeyFrame);
    EXPECT_FLOAT_EQ(viewer->GetCamera().distance, distance);
    EXPECT_NEAR(viewer->GetBoundsMax().y, 200.0f, kLooseTolerance);
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

// The controller list (F3) gets a row for every clip and its tracks beside the manager's own
// controllers, frame after frame; the tracks' clocks run.
TEST_F(ViewerSceneGL, TheControllerListShowsTheClips)
{
    struct ROWS final : IControllerListView
    {
        void ClearRows() override { names.clear(); }
        void AddRow(const CController& controller) override
        {
            names.push_back(controller.GetName() + " " + controller.GetTypeName());
            times.push_back(controller.GetLocalTime());
        }
        std::vector<std::string> names;
        std::vector<float> times;
    } rows;
    ASSERT_TRUE(StartWithColumnClips());
    CControllerManager::Instance().SetWindow(&rows);
    Frames(2);
    CControllerManager::Instance().SetWindow(nullptr);
    const std::vector<std::string> clips = {
        "column_z.xqa CControllerSkeletalAnimation", "column_z.xqa_top_RotCnt CControllerGraph",
        "column_x.xqa CControllerSkeletalAnimation", "column_x.xqa_top_RotCnt CControllerGraph"};
    ASSERT_EQ(rows.names, clips) << "each clip once, its track after it";
    EXPECT_GT(rows.times[1], 0.0f) << "the playing clip's track has moved on";
}

// A clip that moves a bone by translation moves it in the viewer: its clips play with translation
// tracks on.
TEST_F(ViewerSceneGL, ClipsMoveBonesByTheirTranslations)
{
    std::string problem;
    ASSERT_TRUE(SaveModel("column.xq2", Column(), &problem)) << problem;
    ANIM_CLIP lift = Bend(true, 0.5f);
    const vec offset(30.0f, 40.0f, 0.0f); // in bone 1's bind-local frame, which has no turn
    lift.bones[0].position_keys = {ANIM_POS_KEY{0.0f, offset}, ANIM_POS_KEY{30.0f, offset}};
    ASSERT_TRUE(SaveAnimation("lift.xqa", lift));
    VIEWER_CONTENT content;
    content.model = "column.xq2";
    content.clips = {"lift.xqa"};
    ASSERT_TRUE(StartViewer(content));
    EXPECT_TRUE(viewer->GetSkeleton()->HasTranslationTracks());
    Frames(3);
    const vec top = viewer->GetSkeleton()->GetSkeleton().GetBone(1)->World().GetTranslation();
    EXPECT_NEAR(top.x, offset.x, kLooseTolerance);
    EXPECT_NEAR(top.y, 100.0f + offset.y, kLooseTolerance);
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

// U layers the clips one after the other on channel 1 over the bone named like "spine" and below
// it (here the column's top), leaving the root to the clip on channel 0, then stops the layer. A
// skeleton without such a bone takes the layer over the whole body and says so.
TEST_F(ViewerSceneGL, UpperBodyKeyLayersAClipOverTheSpine)
{
    MODEL_RECORD column = Column();
    column.bones[1].name = "mixamorig:Spine";
    ASSERT_TRUE(StartWithBothClips(column));
    const CSkeleton& bones = viewer->GetSkeleton()->GetSkeleton();
    const float s = std::sin(0.25f), c = std::cos(0.25f);
    const vec4 aboutZ(0.0f, 0.0f, s, c), aboutX(s, 0.0f, 0.0f, c);
    const auto expectTurn = [&](int bone, const vec4& q)
    {
        const vec4 r = bones.GetBone(bone)->Rotation(); // either sign: the same rotation
        const float dot = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << "bone " << bone;
    };

    Press(CViewerScene::kKeyUpperBody); // clip 1 over the top: as below it
    Press(CViewerScene::kKeyUpperBody); // clip 2 over the top, cross-faded in
    EXPECT_EQ(viewer->GetUpperBodyClip(), 1);
    EXPECT_NE(viewer->GetLabel().find("| upper body: 2 both_x (both_x.xqa)"), std::string::npos)
        << viewer->GetLabel();
    Frames(70);
    expectTurn(0, aboutZ);
    expectTurn(1, aboutX);
    Press(CViewerScene::kKeyUpperBody); // past the last clip: the layer fades out
    EXPECT_EQ(viewer->GetUpperBodyClip(), -1);
    Frames(70);
    expectTurn(0, aboutZ);
    expectTurn(1, aboutZ);
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

TEST_F(ViewerSceneGL, UpperBodyKeyWithoutASpineTakesTheWholeBodyAndSaysSo)
{
    ASSERT_TRUE(StartWithBothClips(Column()));
    Press(CViewerScene::kKeyUpperBody);
    Press(CViewerScene::kKeyUpperBody);
    EXPECT_NE(viewer->GetLabel().find("| no spine bone, whole body: 2 both_x (both_x.xqa)"),
              std::string::npos)
        << viewer->GetLabel();
    Frames(70);
    const vec4 r = viewer->GetSkeleton()->GetSkeleton().GetBone(0)->Rotation();
    EXPECT_NEAR(std::fabs(r.x), std::sin(0.25f), 1e-4f) << "the root follows the layer too";
}

// A toggles an additive layer: the clip after the playing one, as its difference from its first
// frame, on top of the playing clip (the bones' rotations stay the playing clip's; their world
// matrices take the layer); pressed again, the layer fades out.
TEST_F(ViewerSceneGL, AdditiveKeyLayersTheNextClipsMotionOnTop)
{
    std::string problem;
    ASSERT_TRUE(SaveModel("column.xq2", Column(), &problem)) << problem;
    ASSERT_TRUE(SaveAnimation("both_z.xqa", BendBoth(true, 0.5f)));
    ANIM_CLIP nod; // bone 1 from the identity to 0.5 rad about x in a second, then held
    nod.total_time = 600;
    ANIM_BONE_BLOCK block;
    block.bone_id = 1;
    const vec4 bent(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    block.rotation_keys = {ANIM_ROT_KEY{0.0f, vec4(0, 0, 0, 1)}, ANIM_ROT_KEY{30.0f, bent},
                           ANIM_ROT_KEY{600.0f, bent}};
    nod.bones.push_back(block);
    ASSERT_TRUE(SaveAnimation("nod.xqa", nod));
    VIEWER_CONTENT content;
    content.model = "column.xq2";
    content.clips = {"both_z.xqa", "nod.xqa"};
    ASSERT_TRUE(StartViewer(content));
    const CSkeleton& bones = viewer->GetSkeleton()->GetSkeleton();
    const vec4 aboutZ(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f));
    // Bone 1's world matrix with local rotation q under bone 0's world matrix.
    const auto expectWorld = [&](const vec4& q)
    {
        mat4 local;
        BuildPose(bones.GetBone(1)->BindLocal(), q, vec(0, 0, 0), local);
        const mat4 want = bones.GetBone(0)->World() * local;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(bones.GetBone(1)->World().m[i], want.m[i], 1e-3f) << i;
    };

    Press(CViewerScene::kKeyAdditive);
    EXPECT_EQ(viewer->GetAdditiveClip(), 1);
    EXPECT_TRUE(viewer->GetSkeleton()->GetChannel(2)->IsAdditive());
    EXPECT_NE(viewer->GetLabel().find("| additive: 2 nod (nod.xqa)"), std::string::npos)
        << viewer->GetLabel();
    Frames(90);
    expectWorld(QuatProduct(aboutZ, bent));
    const vec4 r = bones.GetBone(1)->Rotation();
    EXPECT_NEAR(std::fabs(r.x * aboutZ.x + r.y * aboutZ.y + r.z * aboutZ.z + r.w * aboutZ.w), 1.0f, 1e-4f)
        << "the bone's rotation is the playing clip's";
    Press(CViewerScene::kKeyAdditive);
    EXPECT_EQ(viewer->GetAdditiveClip(), -1);
    EXPECT_EQ(viewer->GetLabel().find("additive"), std::string::npos) << viewer->GetLabel();
    Frames(90);
    expectWorld(aboutZ);
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

// Root motion walks the character over the grid, the camera following; I puts it back at the
// origin to play in place, and pressed again lets it walk on.
TEST_F(ViewerSceneGL, RootMotionWalksTheCharacterAndTheInPlaceKeyStopsIt)
{
    std::string problem;
    ASSERT_TRUE(SaveModel("column.xq2", Column(), &problem)) << problem;
    ANIM_CLIP walk; // the root 60 units along +x in a second, looping
    walk.total_time = 30;
    ANIM_BONE_BLOCK root;
    root.bone_id = 0;
    root.position_keys = {ANIM_POS_KEY{0.0f, vec(0, 0, 0)}, ANIM_POS_KEY{30.0f, vec(60, 0, 0)}};
    root.rotation_keys = {ANIM_ROT_KEY{0.0f, vec4(0, 0, 0, 1)}, ANIM_ROT_KEY{30.0f, vec4(0, 0, 0, 1)}};
    walk.bones.push_back(root);
    ASSERT_TRUE(SaveAnimation("walk.xqa", walk));
    VIEWER_CONTENT content;
    content.model = "column.xq2";
    content.clips = {"walk.xqa"};
    ASSERT_TRUE(StartViewer(content));
    ASSERT_TRUE(viewer->GetSkeleton()->HasRootMotion());
    const vec target = viewer->GetCamera().target;
    Frames(90);
    const vec walked = viewer->GetPlace();
    EXPECT_GT(walked.x, 20.0f) << "the character walks along +x";
    EXPECT_NEAR(walked.z, 0.0f, 1e-3f);
    EXPECT_NEAR(viewer->GetCamera().target.x - target.x, walked.x, 1e-3f) << "the camera follows";
    EXPECT_NEAR(viewer->GetModel()->GetTransform().m[12], walked.x, 1e-3f);
    EXPECT_NEAR(viewer->GetSkeleton()->GetSkeleton().GetBone(0)->World().m[12], 0.0f, 1e-3f)
        << "the root plays in place inside the model's transform";

    Press(CViewerScene::kKeyInPlace);
    EXPECT_TRUE(viewer->IsInPlace());
    EXPECT_NE(viewer->GetLabel().find("| in place"), std::string::npos) << viewer->GetLabel();
    Frames(30);
    EXPECT_EQ(viewer->GetPlace().x, 0.0f);
    EXPECT_NEAR(viewer->GetCamera().target.x, target.x, 1e-3f);
    Press(CViewerScene::kKeyInPlace);
    Frames(30);
    EXPECT_GT(viewer->GetPlace().x, 5.0f) << "walking on";
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

TEST_F(ViewerSceneGL, MorphKeyWalksThroughTheTargetsAndBack)
{
    std::string problem;
    ASSERT_TRUE(SaveModel("shape.xq2", Triangle(), &problem)) << problem;
    MORPH_TARGETS_RECORD morph;
    morph.vertex_count = 3;
    morph.targets = {std::vector<vec4>(3, vec4(0, 10, 0, 1)), std::vector<vec4>(3, vec4(10, 0, 0, 1))};
    ASSERT_TRUE(SaveMorphTargets("shape.xq2morph", morph));
    VIEWER_CONTENT content;
    content.model = "shape.xq2";
    content.morph = "shape.xq2morph";
    ASSERT_TRUE(StartViewer(content));
    ASSERT_NE(viewer->GetMorphController(), nullptr);
    EXPECT_EQ(viewer->GetLabel(), "base shape") << "a model without a skeleton names its shape";
    const struct
    {
        int target;
        const char* label;
    } expected[] = {{0, "morph target 1 of 2"},
                    {1, "morph target 2 of 2"},
                    {-1, "base shape"},
                    {0, "morph target 1 of 2"}};
    for (const auto& step : expected)
    {
        Press(CViewerScene::kKeyMorph);
        EXPECT_EQ(viewer->GetMorphTarget(), step.target);
        EXPECT_EQ(viewer->GetLabel(), step.label);
    }
    const float before = viewer->GetMorphController()->GetLocalTime();
    Frames(80);
    const float* weights = viewer->GetMorphController()->GetWeights();
    EXPECT_FLOAT_EQ(weights[0], 1.0f) << "target 0 faded in";
    EXPECT_FLOAT_EQ(weights[1], 0.0f) << "target 1 faded out";
    EXPECT_GT(viewer->GetMorphController()->GetLocalTime(), before + 1.0f) << "the fade's clock runs";
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

// Every line draw sets its own colour: the grid stays grey in the frame after the skeleton's
// yellow lines (drawn after the grid) were drawn, as in the frame before any skeleton.
TEST_F(ViewerSceneGL, GridKeepsItsGreyAfterTheSkeletonIsDrawn)
{
    std::string problem;
    ASSERT_TRUE(SaveModel("column.xq2", Column(), &problem)) << problem;
    VIEWER_CONTENT content;
    content.model = "column.xq2";
    ASSERT_TRUE(StartViewer(content));
    const auto greyPixels = []
    {
        constexpr int kGrey = 115, kNear = 2; // 0.45 of 255
        const std::vector<uint8_t> p = Context().ReadPixels(0, 0, Context().Width(), Context().Height());
        int count = 0;
        for (size_t i = 0; i + 3 < p.size(); i += 4)
            count += std::abs(p[i] - kGrey) <= kNear && std::abs(p[i + 1] - kGrey) <= kNear &&
                     std::abs(p[i + 2] - kGrey) <= kNear;
        return count;
    };
    Press(CViewerScene::kKeySkeleton); // the first frame, without the skeleton
    ASSERT_FALSE(viewer->IsSkeletonShown());
    const int before = greyPixels();
    Press(CViewerScene::kKeySkeleton); // grid, then the skeleton's lines
    Frames(1);                         // the grid after them
    const int after = greyPixels();
    EXPECT_GT(before, 100) << "the grid is grey before any skeleton";
    EXPECT_GT(after, before * 9 / 10) << "and after one";
    EXPECT_EQ(GLErrors(), 0);
}
