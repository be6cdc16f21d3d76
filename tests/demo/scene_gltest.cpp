// CScene on a real context with the generated run folder and a frame timer the test drives (every
// frame exactly 1/64 s, so controller clocks add up without rounding): the controllers it
// registers, the walk/run switch, the morph-target cycle and its weight upload, the colour curve,
// the F2 camera switch, the first frame, missing files, and teardown.
#include "anim/animated_skeleton.h"
#include "anim/controller_manager.h"
#include "anim/controller_path.h"
#include "app/controller_window.h"
#include "anim/morph_target_controller.h"
#include "core/config.h"
#include "core/input.h"
#include "app/subsystems.h"
#include "core/timer.h"
#include "assets/mesh_geom.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "demo/scene.h"
#include "platform/cursor.h"
#include "platform/perf_counter.h"
#include "platform/termination.h"
#include "core/virtual_keys.h"
#include "render/renderer.h"
#include "render/texture_buffer.h"
#include "tools/writers/morph_writer.h"
#include "scene_fixture.h"
#include "support/tolerances.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

using namespace scene_test;

namespace
{
std::vector<std::string> ControllerNames()
{
    std::vector<std::string> names;
    const CControllerManager& manager = CControllerManager::Instance();
    for (int i = 0; i < manager.GetControllerCount(); ++i)
        names.push_back(manager.GetControllerAt(i)->GetName());
    return names;
}

CControllerPath* PathController(const char* name)
{
    return dynamic_cast<CControllerPath*>(CControllerManager::Instance().GetController(name));
}

int PlayingOnChannel0(const CScene& scene)
{
    const CSkeletalAnimationChannel* channel = scene.GetCharacterSkeleton()->GetChannel(0);
    return channel->GetFadingIn() >= 0 ? channel->GetFadingIn() : channel->GetCurrent();
}
} // namespace

TEST_F(SceneGL, RegistersSevenControllersInUpdateOrder)
{
    ASSERT_TRUE(StartScene());
    const std::vector<std::string> expected = {"TEST_MORPH",    "action1",      "action2",
                                               "path1_skinned", "path2_camera", "camera_speed_cntrl",
                                               "color_cntrl"};
    EXPECT_EQ(ControllerNames(), expected);
    for (int i = 0; i < CControllerManager::Instance().GetControllerCount(); ++i)
        EXPECT_EQ(CControllerManager::Instance().GetControllerAt(i)->GetState(), CController::ACTIVE);
    ASSERT_NE(scene->GetMorphController(), nullptr);
    EXPECT_EQ(scene->GetMorphController(), CControllerManager::Instance().GetController("TEST_MORPH"));
    ASSERT_NE(scene->GetMorphMesh(), nullptr);
    EXPECT_NE(scene->GetMorphMesh()->GetMorphData(), nullptr);
    EXPECT_EQ(scene->GetCharacterSkeleton()->GetAnimationCount(), 4);
    EXPECT_EQ(PlayingOnChannel0(*scene), 0) << "walk plays from the start";
    EXPECT_EQ(scene->GetCharacterSkeleton()->GetChannel(1)->GetEntryCount(), 1u) << "hello on channel 1";
    // The tank keeps its own orientation and scale and stands 500 along +Z.
    ASSERT_NE(scene->GetTank().model, nullptr);
    EXPECT_VEC_NEAR(scene->GetTank().model->GetTransform().GetTranslation(), vec(0, 0, 500), 0.0f);
    RunFrames(10);
    EXPECT_EQ(GLErrors(), 0);
}

TEST_F(SceneGL, DestroyingTheSceneDeletesItsControllersAndShowsTheCursor)
{
    const int cursorBefore = CursorCount();
    ASSERT_TRUE(StartScene());
    EXPECT_EQ(CursorCount(), cursorBefore - 1);
    RunFrames(3);
    const size_t before = Log().size();
    scene.reset();
    EXPECT_EQ(CControllerManager::Instance().GetControllerCount(), 0);
    EXPECT_EQ(CursorCount(), cursorBefore);
    const std::string tail = Log().substr(before);
    size_t at = 0;
    for (const char* name : {"action1 (CControllerTrigger)", "action2 (CControllerTrigger)",
                             "path1_skinned (CControllerLinearPath)", "path2_camera (CControllerLinearPath)"})
    {
        const size_t found = tail.find(std::string("Destroying Controller - ") + name, at);
        EXPECT_NE(found, std::string::npos) << name;
        at = found == std::string::npos ? at : found;
    }
}

TEST_F(SceneGL, CharacterRunsAtFiveSecondsAndWalksAtTen)
{
    ASSERT_TRUE(StartScene());
    CControllerPath* path = PathController("path1_skinned");
    ASSERT_NE(path, nullptr);
    RunFrames(319); // 4.984 s
    EXPECT_FLOAT_EQ(path->GetVelocity(), 1.0f) << "the path's own velocity until the first switch";
    EXPECT_FALSE(scene->GetActions1().IsRunning());
    EXPECT_EQ(PlayingOnChannel0(*scene), 0);
    RunFrames(1); // 5 s
    EXPECT_FLOAT_EQ(path->GetVelocity(), 170.0f);
    EXPECT_TRUE(scene->GetActions1().IsRunning());
    EXPECT_EQ(PlayingOnChannel0(*scene), 1) << "run";
    RunFrames(319);
    EXPECT_FLOAT_EQ(path->GetVelocity(), 170.0f);
    RunFrames(1); // 10 s
    EXPECT_FLOAT_EQ(path->GetVelocity(), 80.0f);
    EXPECT_FALSE(scene->GetActions1().IsRunning());
    EXPECT_EQ(PlayingOnChannel0(*scene), 0) << "walk";
    EXPECT_EQ(GLErrors(), 0);
}

namespace
{
// A controller that is not a path controller, filled with a pattern the walk/run action must not
// write over.
class NotAPath final : public CController
{
public:
    NotAPath() : CController(CScene::kCharacterPathName)
    {
        std::fill(std::begin(data), std::end(data), -7.0f);
    }
    void Update(float) override {}
    bool Untouched() const
    {
        return std::all_of(std::begin(data), std::end(data), [](float v) { return v == -7.0f; });
    }

private:
    float data[64];
};
} // namespace

TEST_F(SceneGL, TheWalkRunSwitchTouchesOnlyAPathControllerUnderThePathsName)
{
    ASSERT_TRUE(StartScene());
    CControllerManager& manager = CControllerManager::Instance();
    manager.DelController(CScene::kCharacterPathName);
    NotAPath* impostor = new NotAPath;
    ASSERT_TRUE(manager.AddController(impostor, &scene->GetControllers())); // the scene deletes it
    ticksPerFrame = 32;                                                     // half a second per frame
    RunFrames(12); // 5.5 s: the switch to running has fired
    EXPECT_TRUE(scene->GetActions1().IsRunning()) << "the clips still switch";
    EXPECT_EQ(PlayingOnChannel0(*scene), 1) << "run";
    EXPECT_TRUE(impostor->Untouched()) << "a velocity was written into a controller of another type";
    EXPECT_EQ(GLErrors(), 0);
}

TEST_F(SceneGL, CharacterFollowsItsPathFacingTheWayItWalks)
{
    ASSERT_TRUE(StartScene());
    RunFrames(400);
    const vec position = scene->GetCharacterPosition();
    vec direction = scene->GetCharacterDirection();
    ASSERT_GT(direction.Length(), 0.0f);
    direction.Normalize();
    RunFrames(1); // the frame places the character with what the frame before computed
    const mat4& t = scene->GetCharacterModel()->GetTransform();
    EXPECT_VEC_NEAR(t.GetTranslation(), position, 0.0f);
    SCOPED_TRACE("local Z along the travel");
    EXPECT_VEC_NEAR(vec(t.At(0, 2), t.At(1, 2), t.At(2, 2)), direction, kFloatTolerance);
    EXPECT_NEAR(t.At(1, 0), 0.0f, kFloatTolerance) << "local X stays horizontal";
    EXPECT_GT(t.At(1, 1), 0.0f) << "local Y points upwards";
}

TEST_F(SceneGL, MorphTargetsCycleOneTwoThreeZeroEverySecond)
{
    ASSERT_TRUE(StartScene());
    CMorphTargetController* morph = scene->GetMorphController();
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->GetTargetCount(), 4);
    const int expected[] = {1, 2, 3, 0, 1};
    int previous = 0;
    for (int second = 1; second <= 5; ++second)
    {
        SCOPED_TRACE(second);
        RunFrames(63);
        EXPECT_EQ(scene->GetActions2().GetTarget(), previous) << "not yet";
        RunFrames(1);
        const int target = expected[second - 1];
        EXPECT_EQ(scene->GetActions2().GetTarget(), target);
        EXPECT_TRUE(morph->IsTargetOn(target));
        EXPECT_FALSE(morph->IsTargetOn(previous));
        previous = target;
    }
}

TEST_F(SceneGL, MorphWeightsReachTheUniformBlockOneFrameLate)
{
    ASSERT_TRUE(StartScene());
    const CMorphTargetController* morph = scene->GetMorphController();
    ASSERT_NE(morph, nullptr);
    RunFrames(64 + 20); // target 1 fading in for 20 frames
    const std::vector<float> before(morph->GetWeights(), morph->GetWeights() + morph->GetTargetCount());
    EXPECT_GT(before[1], 0.25f);
    EXPECT_LT(before[1], 0.5f);
    RunFrames(1);
    const std::vector<float> uploaded = BlendShapeWeights(morph->GetTargetCount());
    EXPECT_EQ(uploaded, before) << "the frame uploads the weights it drew with, then updates them";
    EXPECT_GT(morph->GetWeights()[1], before[1]);
}

TEST_F(SceneGL, TankColourRunsRedGreenBlueAndStartsAgain)
{
    ASSERT_TRUE(StartScene());
    RunFrames(1);
    EXPECT_VEC_NEAR(scene->GetTank().color, vec(1, 0, 0), 0.02f);
    RunFrames(159); // 2.5 s
    EXPECT_VEC_NEAR(scene->GetTank().color, vec(0, 1, 0), 0.02f);
    RunFrames(160); // 5 s
    EXPECT_VEC_NEAR(scene->GetTank().color, vec(0, 0, 1), 0.02f);
    RunFrames(1); // past the end: the curve starts again
    EXPECT_VEC_NEAR(scene->GetTank().color, vec(1, 0, 0), 0.02f);
}

TEST_F(SceneGL, CameraSpeedFollowsItsCurve)
{
    ASSERT_TRUE(StartScene());
    CControllerPath* camera = PathController("path2_camera");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        int frames; // total, 64 per second
        float velocity;
    };
    const Case cases[] = {{64, 110.0f}, {128, 70.0f}, {160, 150.0f}, {192, 230.0f}, {256, 190.0f}};
    int done = 0;
    for (const Case& c : cases)
    {
        RunFrames(c.frames - done);
        done = c.frames;
        EXPECT_NEAR(camera->GetVelocity(), c.velocity, kLooseTolerance) << c.frames;
    }
    // The camera sits on its path at the controller's distance.
    bool outside = false;
    EXPECT_VEC_NEAR(scene->GetCamera().position, camera->GetPath()->GetPoint(camera->GetTravelled(), outside),
                    kLooseTolerance);
}

TEST_F(SceneGL, F2SwitchesOncePerPressAndThePathCameraResumes)
{
    ASSERT_TRUE(StartScene());
    CControllerPath* path = PathController("path2_camera");
    ASSERT_NE(path, nullptr);
    RunFrames(100);
    const float travelled = path->GetTravelled();
    const vec left = scene->GetCamera().position;

    CInput::Instance().PressKey(VK_F2);
    RunFrames(1);
    EXPECT_TRUE(scene->IsFreeCamera());
    EXPECT_FALSE(CInput::Instance().IsKeyDown(VK_F2)) << "the press is consumed";
    EXPECT_EQ(path->GetState(), CController::SLEEPING);
    RunFrames(30);
    EXPECT_TRUE(scene->IsFreeCamera()) << "a held key does not switch again by itself";
    EXPECT_FLOAT_EQ(path->GetTravelled(), travelled) << "asleep, the path camera stays where it left";
    EXPECT_VEC_NEAR(scene->GetCamera().position, left, kFloatTolerance); // no key: nothing moves

    // The free camera flies: W for one frame moves by the frame rate / 10 along forward.
    const vec forward = scene->GetCamera().forward;
    CInput::Instance().PressKey('W');
    RunFrames(1);
    CInput::Instance().ReleaseKey('W');
    EXPECT_VEC_NEAR(scene->GetCamera().position, left + forward * (kFramesPerSecond / 10.0f),
                    kLooseTolerance);

    CInput::Instance().PressKey(VK_F2);
    RunFrames(1);
    EXPECT_FALSE(scene->IsFreeCamera());
    EXPECT_EQ(path->GetState(), CController::ACTIVE);
    RunFrames(1);
    EXPECT_GT(path->GetTravelled(), travelled);
    EXPECT_LT(path->GetTravelled(), travelled + 2.0f * 230.0f / kFramesPerSecond) << "resumed, not restarted";
    bool outside = false;
    EXPECT_VEC_NEAR(scene->GetCamera().position, path->GetPath()->GetPoint(path->GetTravelled(), outside),
                    kLooseTolerance);
}

// Regression: an F2 pressed and released before the frame was never seen; it switches once.
TEST_F(SceneGL, RegressionTappedF2SwitchesTheCameraOnce)
{
    ASSERT_TRUE(StartScene());
    CInput& input = CInput::Instance();
    input.OnMessage(nullptr, WM_KEYDOWN, VK_F2, 0);
    input.OnMessage(nullptr, WM_KEYUP, VK_F2, 0);
    RunFrames(1);
    EXPECT_TRUE(scene->IsFreeCamera());
    input.EndFrame();
    RunFrames(3);
    EXPECT_TRUE(scene->IsFreeCamera()) << "one tap, one switch";
}

// Regression: a termination request during the set-up was only heard once the loop ran, after every
// model, clip and controller had loaded. The set-up now stops at the next step.
TEST_F(SceneGL, RegressionTerminationRequestStopsTheSetUpEarly)
{
    InstallTerminationHandlers();
    std::raise(SIGTERM);
    EXPECT_FALSE(StartScene()) << "the set-up went to its end";
    ClearTerminationRequest();
    EXPECT_EQ(scene->GetSceneModel(), nullptr);
    EXPECT_EQ(scene->GetCharacterModel(), nullptr);
    EXPECT_EQ(scene->GetMorphModel(), nullptr);
    EXPECT_EQ(scene->GetTank().model, nullptr);
    EXPECT_EQ(CControllerManager::Instance().GetController("path1_skinned"), nullptr);
    StopScene(); // what exists so far is torn down as usual
}

TEST_F(SceneGL, FirstFrameAdvancesByTheTimersStartValues)
{
    ASSERT_TRUE(StartScene(/*warmUp=*/false));
    CControllerPath* path = PathController("path1_skinned");
    ASSERT_NE(path, nullptr);
    RunFrames(1);
    EXPECT_NEAR(path->GetTravelled(), 0.001f, 1e-7f) << "1000 frames per second before the first measurement";
    // The first frame drew the character with a zero direction: a rotation block of zeros.
    const mat4& t = scene->GetCharacterModel()->GetTransform();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t.At(i, j), 0.0f);
    RunFrames(1);
    EXPECT_NEAR(t.At(1, 1), 1.0f, 0.2f) << "upright from the second frame on";
}

TEST_F(SceneGL, WithoutTheMorphFileSixControllersAndNoMorphing)
{
    RemoveFile("targets.xq2morph");
    ASSERT_TRUE(StartScene());
    const std::vector<std::string> expected = {
        "action1", "action2", "path1_skinned", "path2_camera", "camera_speed_cntrl", "color_cntrl"};
    EXPECT_EQ(ControllerNames(), expected);
    EXPECT_EQ(scene->GetMorphController(), nullptr);
    ASSERT_NE(scene->GetMorphMesh(), nullptr);
    EXPECT_EQ(scene->GetMorphMesh()->GetMorphData(), nullptr);
    RunFrames(130); // action2 fires twice and does nothing
    EXPECT_EQ(scene->GetActions2().GetTarget(), 0);
    EXPECT_EQ(GLErrors(), 0);
}

TEST_F(SceneGL, MissingModelsAreSkippedEverywhere)
{
    struct Case
    {
        const char* file;
        int controllers;
    };
    const Case cases[] = {{"scena.xq2", 7}, {"mocap2.xq2", 7}, {"morph1.xq2", 6}, {"T34_ao.xq2", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        RestoreRunFolder();
        RemoveFile(c.file);
        ASSERT_TRUE(StartScene());
        EXPECT_EQ(CControllerManager::Instance().GetControllerCount(), c.controllers);
        EXPECT_NE(Log().find(std::string("Adding model ") + c.file), std::string::npos);
        RunFrames(330); // past the first walk/run switch
        EXPECT_TRUE(scene->GetActions1().IsRunning());
        EXPECT_FLOAT_EQ(PathController("path1_skinned")->GetVelocity(), 170.0f);
        EXPECT_EQ(GLErrors(), 0);
        StopScene();
    }
}

namespace
{
GLint MorphUniform(const CScene& scene, const char* name)
{
    const GLuint program = scene.GetMorphProgram().GetProgram();
    GLint value = -12345;
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0)
        glGetUniformiv(program, location, &value);
    return value;
}
} // namespace

TEST_F(SceneGL, MorphProgramGetsItsCountsAndTextureUnit)
{
    ASSERT_TRUE(StartScene());
    ASSERT_TRUE(scene->GetMorphProgram().IsLinked());
    ASSERT_NE(scene->GetMorphMesh(), nullptr);
    EXPECT_EQ(MorphUniform(*scene, "blend_shapes_count"), 4);
    EXPECT_EQ(MorphUniform(*scene, "vert_count"), scene->GetMorphMesh()->GetVertexCount());
    EXPECT_EQ(MorphUniform(*scene, "buffer"), 1);
    const GLuint block = glGetUniformBlockIndex(scene->GetMorphProgram().GetProgram(), "blend_shapes");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint binding = -1;
    glGetActiveUniformBlockiv(scene->GetMorphProgram().GetProgram(), block, GL_UNIFORM_BLOCK_BINDING,
                              &binding);
    EXPECT_EQ(binding, 2);
    // Four targets of one RGBA32F texel per vertex.
    const OGL_TEXTURE_BUFFER* data = scene->GetMorphMesh()->GetMorphData();
    ASSERT_NE(data, nullptr);
    GLint bytes = 0;
    data->GetBuffer().Bind();
    glGetBufferParameteriv(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, 4 * 16 * scene->GetMorphMesh()->GetVertexCount());
    EXPECT_EQ(GLErrors(), 0);
}

// Regression: a morph file for another vertex count is refused, and the program must then hear of no
// targets at all (the loader keeps the file's target count after refusing it).
TEST_F(SceneGL, RefusedMorphFileLeavesTheProgramWithoutTargets)
{
    MORPH_TARGETS_RECORD record;
    record.vertex_count = 7;
    record.targets.assign(3, std::vector<vec4>(7, vec4(1, 2, 3, 0)));
    ASSERT_TRUE(SaveMorphTargets("targets.xq2morph", record));
    ASSERT_TRUE(StartScene());
    EXPECT_EQ(scene->GetMorphController(), nullptr);
    EXPECT_EQ(CControllerManager::Instance().GetControllerCount(), 6);
    EXPECT_EQ(MorphUniform(*scene, "blend_shapes_count"), 0);
    RunFrames(70);
    EXPECT_EQ(GLErrors(), 0);
}

// Regression: the morph mesh stays in the model cache after the scene is gone; it must not keep
// pointing at the controller the scene's teardown deleted.
TEST_F(SceneGL, MorphMeshForgetsItsControllerWithTheScene)
{
    ASSERT_TRUE(StartScene());
    CMeshGeom* mesh = scene->GetMorphMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetMorphController(), nullptr);
    scene.reset();
    CMODEL* cached = nullptr;
    ASSERT_TRUE(CModelManager::Instance().AddModel("morph1.xq2", cached));
    ASSERT_EQ(cached->GetMeshes().front(), mesh);
    EXPECT_EQ(mesh->GetMorphController(), nullptr);
}

// Regression: the scene draws the character's path and reaches the morph controller through the
// mesh every frame; deleting either controller from the manager by name must not leave it holding
// what the controller took with it.
TEST_F(SceneGL, ControllersDeletedByNameLeaveTheSceneRunning)
{
    ASSERT_TRUE(StartScene());
    RunFrames(2);
    CControllerManager::Instance().DelController(std::string("path1_skinned"));
    CControllerManager::Instance().DelController(std::string("TEST_MORPH"));
    EXPECT_EQ(scene->GetMorphController(), nullptr);
    RunFrames(320);
    EXPECT_TRUE(scene->GetActions1().IsRunning()) << "the walk/run switch goes on without its path";
    EXPECT_EQ(PlayingOnChannel0(*scene), 1) << "the clips switch all the same";
    EXPECT_EQ(scene->GetActions2().GetTarget(), 0) << "no morph controller, no cycle";
    EXPECT_EQ(GLErrors(), 0);
}

TEST_F(SceneGL, F3ShowsAndHidesTheControllerListOncePerPress)
{
    ASSERT_TRUE(StartScene());
    const CControllerWindow& list = CControllerWindow::Instance(); // installed by InitSubsystems
    RunFrames(2);
    EXPECT_FALSE(list.Exists()) << "the demo starts without the list";
    CInput::Instance().PressKey(VK_F3);
    RunFrames(3);
    EXPECT_FALSE(CInput::Instance().IsKeyDown(VK_F3)) << "the press is consumed";
    ASSERT_TRUE(list.Exists());
    EXPECT_TRUE(list.IsVisible());
    EXPECT_EQ(ListView_GetItemCount(list.GetList()), 7) << "one row per controller, refreshed by the frame";
    CInput::Instance().PressKey(VK_F3);
    RunFrames(1);
    EXPECT_FALSE(list.IsVisible());
    EXPECT_FALSE(scene->IsFreeCamera()) << "F3 leaves the camera alone";
}

TEST_F(SceneGL, FirstFreeFrameTurnsByTheCursorsDisplacementAndReCentresIt)
{
    ASSERT_TRUE(StartScene());
    RunFrames(5);
    const vec forward = scene->GetCamera().forward;
    ASSERT_TRUE(::SetCursorPos(kWidth / 2 + 100, kHeight / 2)); // 100 pixels right of the centre
    CInput::Instance().PressKey(VK_F2);
    RunFrames(1); // the switch: this frame only applies the path camera
    RunFrames(1); // the first free frame: yaw -0.1 radians, no pitch
    vec expected = forward;
    expected.RotateY(-0.1f / 0.017453292f);
    EXPECT_VEC_NEAR(scene->GetCamera().forward, expected, kChainTolerance);
    POINT p{0, 0};
    ASSERT_TRUE(::GetCursorPos(&p));
    EXPECT_EQ(p.x, kWidth / 2) << "back at the configured centre, in screen pixels";
    EXPECT_EQ(p.y, kHeight / 2);
    RunFrames(5);
    EXPECT_VEC_NEAR(scene->GetCamera().forward, expected, kChainTolerance); // one displacement turns once
}
