// CScene: the demonstration - its shader programs, models (held by the model cache), clips, morph
// targets, paths, curves and controllers - and what it updates and draws every frame. The window
// creates it once the OpenGL context exists, calls Init once and Frame every frame, and deletes it.
#pragma once

#include "anim/observer.h"
#include "demo/camera.h"
#include "demo/scene_actions.h"
#include "math/vec.h"
#include "render/shader_program.h"

#include <memory>

class CAnimatedSkeleton;
class CControllerPath;
class CCurvePathCatmullRom;
class CCurvePathLinear;
class CMeshGeom;
class CMODEL;
class CMorphTargetController;
class CTimer;
class OGL_UNIFORM_BUFFER;
template <typename T> class CCurveGraphBezier3;
template <typename T> class CCurveGraphLinear;

// A model drawn in one animated colour.
struct COLOR_MODEL
{
    vec color;               // red, green, blue in 0-1; written by the colour controller
    CMODEL* model = nullptr; // not owned: held by the model cache; null when it did not load

    // Sets the colour (alpha 1) on the program in use, then draws the model; nothing without one.
    void Draw() const;
};

class CScene
{
public:
    // Starts reading the scene's model files and decoding their images on worker threads
    // (CModelManager::Prefetch); Init finishes them. May run before any OpenGL context exists.
    static void ReadAhead();
    // Names the scene registers with the controller manager, in registration (update) order.
    static constexpr const char* kMorphControllerName = "TEST_MORPH";
    static constexpr const char* kAction1Name = "action1";
    static constexpr const char* kAction2Name = "action2";
    static constexpr const char* kCharacterPathName = "path1_skinned";
    // The character's clips, as PlayAnimation numbers them (the order they are added in Init).
    static constexpr int kWalkClip = 0;
    static constexpr int kRunClip = 1;
    static constexpr const char* kCameraPathName = "path2_camera";
    static constexpr const char* kCameraSpeedName = "camera_speed_cntrl";
    static constexpr const char* kColorName = "color_cntrl";

    // Binding point and size (bytes) of the morph weights' uniform block "blend_shapes".
    static constexpr unsigned kBlendShapesBindingPoint = 2;
    static constexpr int kBlendShapesBytes = 80;
    // Texture unit of the morph-target buffer texture.
    static constexpr int kMorphTextureUnit = 1;

    // Hides the cursor (through the camera). timer is the window's frame timer: Frame reads the
    // previous frame's rate and time from it. Needs the started renderer and a current context.
    explicit CScene(const CTimer& timer);
    // Deletes every controller the scene registered, the weights' buffer and the programs; shows
    // the cursor again. The models stay in the model cache.
    ~CScene();
    CScene(const CScene&) = delete; // owns controllers (through the manager) and GPU objects
    CScene& operator=(const CScene&) = delete;

    // Builds everything the demo shows, once. Carries on past missing files (their loaders log them);
    // true, or false when a termination request (SIGINT/SIGTERM) stopped it between two steps.
    bool Init();
    // One frame between the window's clear and its buffer swap: camera, F2 (and F3, the controller
    // list), the four models, debug lines, the skeleton's step, the frame-rate text, and last the
    // controllers' update.
    void Frame();

    // What the actions, the list window and the tests reach. Null when the model did not load.
    CMODEL* GetSceneModel() const { return sceneModel; }
    CMODEL* GetCharacterModel() const { return characterModel; }
    CMODEL* GetMorphModel() const { return morphModel; }
    const COLOR_MODEL& GetTank() const { return tank; }
    // The character's animated skeleton, or null.
    CAnimatedSkeleton* GetCharacterSkeleton() const;
    // The first mesh of the morph model when it is a static mesh, or null.
    CMeshGeom* GetMorphMesh() const;
    // The morph mesh's controller "TEST_MORPH", or null when the morph targets did not load.
    CMorphTargetController* GetMorphController() const;
    // "path1_skinned", or null once it is deleted.
    CControllerPath* GetCharacterPathController() const { return characterPathController; }
    const vec& GetCharacterPosition() const { return characterPosition; }
    const vec& GetCharacterDirection() const { return characterDirection; }
    const SceneActions1& GetActions1() const { return actions1; }
    const SceneActions2& GetActions2() const { return actions2; }
    CCamera& GetCamera() { return camera; }
    const CShaderProgram& GetSkinnedProgram() const { return skinnedProgram; }
    const CShaderProgram& GetMorphProgram() const { return morphProgram; }
    const CShaderProgram& GetColorModelProgram() const { return colorModelProgram; }
    bool IsFreeCamera() const { return freeCamera; }
    CSubject& GetControllers() { return controllers; }

private:
    // Tells the scene that a controller it reaches into is being destroyed: by the scene's own
    // teardown, or by anyone deleting it from the manager by name.
    class CControllerWatch final : public CObserver
    {
    public:
        using Handler = void (CScene::*)();
        CControllerWatch(CScene* aScene, Handler aHandler) : scene(aScene), handler(aHandler) {}
        void Notify() override { (scene->*handler)(); }

    private:
        CScene* scene = nullptr; // not owned: the scene holding the watch
        Handler handler = nullptr;
    };

    // The path goes with "path1_skinned"; the morph mesh (kept by the model cache) must not keep
    // the deleted "TEST_MORPH".
    void OnCharacterPathGone()
    {
        characterPath = nullptr;
        characterPathController = nullptr;
    }
    void OnMorphControllerGone();

    void CreatePrograms();
    void LoadCharacter();
    void LoadMorphTargets();
    void CreatePaths();
    void CreateCurves();
    void CreateControllers();
    void SwitchCameraMode();
    void PlaceCharacter();
    void DrawMorphMesh();

    CCamera camera;                   // first member: destroyed last, showing the cursor again
    CMODEL* sceneModel = nullptr;     // not owned: "scena.xq2", the static environment
    vec characterPosition;            // written by "path1_skinned"
    vec characterDirection;           // written by "path1_skinned": direction of travel
    CMODEL* characterModel = nullptr; // not owned: "mocap2.xq2", the skinned character
    std::unique_ptr<OGL_UNIFORM_BUFFER> blendShapesBuffer; // owned: the morph weights
    CMODEL* morphModel = nullptr;                          // not owned: "morph1.xq2"; its first mesh morphs
    CCurveGraphBezier3<vec>* colorGraph = nullptr;         // not owned: owned by "color_cntrl"
    CCurveGraphLinear<float>* speedGraph = nullptr;        // not owned: owned by "camera_speed_cntrl"
    CCurvePathLinear* cameraPath = nullptr;                // not owned: owned by "path2_camera"
    CCurvePathCatmullRom* characterPath = nullptr;         // not owned: owned by "path1_skinned"
    CControllerPath* characterPathController = nullptr;    // not owned: "path1_skinned" itself
    SceneActions1 actions1;
    SceneActions2 actions2;
    COLOR_MODEL tank;                 // "T34_ao.xq2" in its animated colour
    CShaderProgram skinnedProgram;    // "skinned.frag", "skinned.vert"
    CShaderProgram morphProgram;      // "morph.frag", "morph.vert"
    CShaderProgram colorModelProgram; // "color_model.frag", "color_model.vert"
    CSubject controllers;             // owner of every controller the scene registers
    bool freeCamera = false;          // false: the camera flies its path; F2 toggles
    const CTimer& timer;              // not owned: the window's frame timer
    CControllerWatch characterPathWatch{this, &CScene::OnCharacterPathGone};
    CControllerWatch morphWatch{this, &CScene::OnMorphControllerGone};
};
