// The demo scene: its set-up in a fixed order, the per-frame update and drawing, and its teardown.
#include "demo/scene.h"

#include "anim/animated_skeleton.h"
#include "anim/controller_graph.h"
#include "anim/controller_manager.h"
#include "anim/controller_path.h"
#include "anim/controller_trigger.h"
#include "anim/curve_graph_bezier.h"
#include "anim/curve_graph_linear.h"
#include "anim/curve_path_catmull_rom.h"
#include "anim/curve_path_linear.h"
#include "anim/morph_target_controller.h"
#include "core/input.h"
#include "core/stop_request.h"
#include "core/timer.h"
#include "core/virtual_keys.h"
#include "assets/mesh_geom.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "anim/morph_target.h"
#include "render/font.h"
#include "render/renderer.h"
#include "render/texture_buffer.h"
#include "render/uniform_buffer.h"

#include <algorithm>

namespace
{
// The model files, in the order the set-up asks the cache for them.
const char* const kSceneModelFile = "scena.xq2";
const char* const kCharacterModelFile = "mocap2.xq2";
const char* const kMorphModelFile = "morph1.xq2";
const char* const kTankModelFile = "T34_ao.xq2";

// The character's clips in the order they are added: walk, run, idle, hello (indices 0 to 3;
// kWalkClip and kRunClip name the first two).
struct CLIP_FILE
{
    const char* file;
    int channel;
};
const CLIP_FILE kClips[] = {{"walk.xqa", 0}, {"run.xqa", 0}, {"idle1.xqa", 0}, {"hello.xqa", 1}};

// The character's walk: an open Catmull-Rom spline in the ground plane (x, z; y is 0); at its end
// the character jumps back to the first point.
const float kCharacterPath[][2] = {
    {0.0f, -48.4106941f},        {1133.22229f, -266.289185f}, {-332.887054f, -2935.74561f},
    {2801.90894f, -2936.32153f}, {2809.31885f, 698.453979f},  {2236.61792f, 1292.50061f},
    {1443.70862f, 2012.77649f},  {3968.81787f, 2425.6416f},
};
// The camera's flight: a polyline whose last point repeats the first, so that it is closed.
const vec kCameraPath[] = {
    vec(142.0f, 388.0f, 596.410706f),  vec(1526.0f, 241.0f, -2051.41064f), vec(2324.0f, 398.0f, -692.410706f),
    vec(156.0f, 138.0f, -432.410706f), vec(142.0f, 388.0f, 596.410706f),
};

const float kAction1Period = 5.0f; // seconds between walk/run switches
const float kAction2Period = 1.0f; // seconds between morph targets
const vec kTankTranslation(0.0f, 0.0f, 500.0f);
const float kMorphScale = 2.0f;
const int kMorphElementFloats = 4; // one RGBA32F texel per vertex per target
const int kMaxWeights = CMorphTargetData::kMaxTargets;
static_assert(CScene::kBlendShapesBytes == CMorphTargetData::kMaxTargets * static_cast<int>(sizeof(float)),
              "the weights' block holds one float per possible morph target");
} // namespace

void COLOR_MODEL::Draw() const
{
    if (!model)
        return;
    CRenderer::Instance().SetColor(color.x, color.y, color.z, 1.0f);
    model->Draw();
}

CScene::CScene(const CTimer& aTimer) : actions1(this), actions2(this), timer(aTimer) {}

CScene::~CScene()
{
    // The manager deletes every controller registered with the scene (their curves and paths with
    // them); the watches hear of the two the scene reaches into.
    controllers.NotifyObservers();
    blendShapesBuffer.reset();
    // The observer list, the programs (colour, morph, skinned) and last the camera go with the members.
}

void CScene::OnMorphControllerGone()
{
    if (CMeshGeom* mesh = GetMorphMesh())
        mesh->SetMorphController(nullptr);
}

CAnimatedSkeleton* CScene::GetCharacterSkeleton() const
{
    return characterModel ? characterModel->GetAnimatedSkeleton() : nullptr;
}

CMeshGeom* CScene::GetMorphMesh() const
{
    if (!morphModel || morphModel->GetGeometryCount() == 0 || morphModel->GetMeshes().empty())
        return nullptr;
    CMeshBase* mesh = morphModel->GetMeshes().front();
    return mesh->Kind() == MESH_KIND::GEOM ? static_cast<CMeshGeom*>(mesh) : nullptr;
}

CMorphTargetController* CScene::GetMorphController() const
{
    const CMeshGeom* mesh = GetMorphMesh();
    return mesh ? mesh->GetMorphController() : nullptr;
}

// ---- set-up ----------------------------------------------------------------------------------

void CScene::ReadAhead()
{
    CModelManager::Instance().Prefetch(
        {kSceneModelFile, kCharacterModelFile, kMorphModelFile, kTankModelFile});
}

bool CScene::Init()
{
    // Between the steps: a termination request (SIGINT/SIGTERM) ends the set-up here, so that the
    // program ends without loading the rest; what exists so far is torn down as usual.
    CModelManager& models = CModelManager::Instance();
    // The files are read and their images decoded on worker threads while the programs are built;
    // each AddModel below finishes its model here, in the same order and with the same log lines.
    ReadAhead(); // nothing new when the window did it already
    CreatePrograms();
    if (StopRequested())
        return false;
    models.AddModel(kSceneModelFile, sceneModel);
    if (StopRequested())
        return false;
    models.AddModel(kCharacterModelFile, characterModel);
    if (StopRequested())
        return false;
    LoadCharacter();
    if (StopRequested())
        return false;
    models.AddModel(kMorphModelFile, morphModel);
    if (StopRequested())
        return false;

    blendShapesBuffer = std::make_unique<OGL_UNIFORM_BUFFER>(kBlendShapesBindingPoint, kBlendShapesBytes);
    blendShapesBuffer->Allocate(nullptr, GL_DYNAMIC_DRAW);
    blendShapesBuffer->BindRange();

    LoadMorphTargets();
    if (StopRequested())
        return false;
    CreatePaths();
    CreateCurves();
    CreateControllers();
    return true;
}

void CScene::CreatePrograms()
{
    skinnedProgram.Create("skinned.frag", "skinned.vert");
    morphProgram.Create("morph.frag", "morph.vert");
    colorModelProgram.Create("color_model.frag", "color_model.vert");
}

void CScene::LoadCharacter()
{
    CAnimatedSkeleton* skeleton = GetCharacterSkeleton();
    if (!skeleton)
        return; // the model did not load (the cache said so) or has no bones to animate
    for (const CLIP_FILE& clip : kClips)
        skeleton->AddAnimation(clip.file, clip.channel);
    skeleton->PlayAnimation(kWalkClip);
}

void CScene::LoadMorphTargets()
{
    CMorphTargetData data;
    CMeshGeom* mesh = GetMorphMesh();
    const uint16_t vertexCount = mesh ? mesh->GetVertexCount() : 0;
    bool loaded = false;
    if (mesh && data.Load("targets.xq2morph", vertexCount))
    {
        const size_t elements = static_cast<size_t>(vertexCount) * static_cast<size_t>(data.GetTargetCount());
        // The loader checked the float count; the upload never reads past what it holds.
        if (data.GetFloatCount() >= elements * kMorphElementFloats)
        {
            auto buffer = std::make_unique<OGL_TEXTURE_BUFFER>(GL_RGBA32F);
            buffer->Upload(static_cast<GLsizei>(elements), data.GetData(), GL_STATIC_DRAW);
            mesh->SetMorphData(std::move(buffer));
            auto* controller = new CMorphTargetController(kMorphControllerName, data);
            mesh->SetMorphController(controller);
            controller->GetObservers().AddObserver(&morphWatch);
            CControllerManager::Instance().AddController(controller, &controllers);
            loaded = true;
        }
    }

    // The program gets its values either way; without morph data it is told there are no targets,
    // so it never reads the buffer texture that does not exist.
    morphProgram.Use();
    morphProgram.SetUniform1i("blend_shapes_count", loaded ? data.GetTargetCount() : 0);
    morphProgram.SetUniform1i("vert_count", vertexCount);
    morphProgram.SetUniform1i("buffer", kMorphTextureUnit);
    morphProgram.BindUniformBlock(*blendShapesBuffer, "blend_shapes");
    data.Release(); // uploaded; the temporary goes at the end of the scope
}

void CScene::CreatePaths()
{
    characterPath = new CCurvePathCatmullRom();
    for (const auto& p : kCharacterPath)
        characterPath->AddNode(vec(p[0], 0.0f, p[1]));
    cameraPath = new CCurvePathLinear();
    for (const vec& p : kCameraPath)
        cameraPath->AddNode(p);
}

void CScene::CreateCurves()
{
    // Added out of time order on purpose: the curve sorts them, running red, green, blue.
    colorGraph = new CCurveGraphBezier3<vec>();
    colorGraph->AddKey(0.0f, vec(1.0f, 0.0f, 0.0f));
    colorGraph->AddKey(5.0f, vec(0.0f, 0.0f, 1.0f));
    colorGraph->AddKey(2.5f, vec(0.0f, 1.0f, 0.0f));

    speedGraph = new CCurveGraphLinear<float>();
    speedGraph->AddKey(0.0f, 150.0f);
    speedGraph->AddKey(2.0f, 70.0f);
    speedGraph->AddKey(3.0f, 230.0f);
    speedGraph->AddKey(5.0f, 150.0f);
}

void CScene::CreateControllers()
{
    CControllerManager& manager = CControllerManager::Instance();
    manager.AddController(new CControllerTrigger(kAction1Name, kAction1Period, &actions1, false),
                          &controllers);
    manager.AddController(new CControllerTrigger(kAction2Name, kAction2Period, &actions2, false),
                          &controllers);
    characterPathController =
        new CControllerPath(kCharacterPathName, characterPath, &characterPosition, &characterDirection);
    characterPathController->GetObservers().AddObserver(&characterPathWatch);
    manager.AddController(characterPathController, &controllers);
    auto* cameraPathController = new CControllerPath(kCameraPathName, cameraPath, &camera.position, nullptr);
    manager.AddController(cameraPathController, &controllers);
    manager.AddController(
        new CControllerGraph<float>(&cameraPathController->GetVelocity(), speedGraph, kCameraSpeedName),
        &controllers);

    CModelManager::Instance().AddModel(kTankModelFile, tank.model);
    if (tank.model)
        tank.model->GetTransform().SetTranslation(kTankTranslation);

    manager.AddController(new CControllerGraph<vec>(&tank.color, colorGraph, kColorName), &controllers);
}

// ---- per frame -------------------------------------------------------------------------------

void CScene::Frame()
{
    CRenderer& r = CRenderer::Instance();
    CShaderProgram& defaultProgram = r.GetDefaultProgram();

    defaultProgram.Use();
    r.GetModelView().Identity();
    r.UploadProjection();

    if (freeCamera)
        camera.Update(timer.GetFPS() / 10.0f);
    else
        camera.Apply(); // the position comes from "path2_camera"

    CInput& input = CInput::Instance();
    if (input.IsKeyDownForFrame(VK_F2))
    {
        SwitchCameraMode();
        input.ReleaseKey(VK_F2); // a held key switches once, until its next auto-repeat
    }
    if (input.IsKeyDownForFrame(VK_F3))
    {
        // The controller list over the program's window (the only one that presents).
        CControllerManager::Instance().ToggleWindow(nullptr, nullptr);
        input.ReleaseKey(VK_F3);
    }
    r.UploadModelView();

    defaultProgram.Use();
    if (sceneModel)
        sceneModel->Draw();
    // The village is most of the frame's pixels: on a software driver it is rasterized while the
    // rest is recorded (in the first frame, while the other programs are compiled at their first draw).
    r.Flush();

    colorModelProgram.Use();
    tank.Draw();

    skinnedProgram.Use();
    if (characterModel)
    {
        PlaceCharacter();
        characterModel->DrawSkinned();
    }

    DrawMorphMesh();

    if (characterModel)
        characterModel->DrawSkeleton();
    if (characterPath)
        characterPath->DebugDraw();

    if (CAnimatedSkeleton* skeleton = GetCharacterSkeleton())
        skeleton->Update(timer.GetFrameTime());

    r.GetModelView().Identity();
    r.UploadModelView();
    CFont::Instance().Print(0, 0, "FPS %f", timer.GetFPS());

    CControllerManager::Instance().Update(timer.GetFrameTime());
}

void CScene::SwitchCameraMode()
{
    // Sleeping, the path controller's distance stays, so the path camera resumes where it left.
    if (CController* path = CControllerManager::Instance().GetController(kCameraPathName))
        path->SetState(freeCamera ? CController::ACTIVE : CController::SLEEPING);
    freeCamera = !freeCamera;
}

void CScene::PlaceCharacter()
{
    mat4& transform = characterModel->GetTransform();
    transform.SetTranslation(characterPosition);
    // Local Z along the direction of travel, local Y as close to world up as that allows. Before the
    // first path update the direction is zero and so is the rotation block.
    vec d = -characterDirection;
    d.Normalize();
    vec s = Cross(d, vec(0.0f, 1.0f, 0.0f));
    s.Normalize();
    vec u = Cross(s, d);
    u.Normalize();
    const float columns[9] = {s.x, s.y, s.z, u.x, u.y, u.z, -d.x, -d.y, -d.z};
    transform.SetRotationColumns(columns);
}

void CScene::DrawMorphMesh()
{
    CRenderer& r = CRenderer::Instance();
    morphProgram.Use();
    if (!morphModel)
        return;
    CMeshGeom* mesh = GetMorphMesh();
    const CMorphTargetController* morph = mesh ? mesh->GetMorphController() : nullptr;
    const OGL_TEXTURE_BUFFER* morphData = mesh ? mesh->GetMorphData() : nullptr;
    if (morph && morphData)
    {
        r.ActiveTexture(GL_TEXTURE0 + kMorphTextureUnit);
        morphData->Bind();
        r.ActiveTexture(GL_TEXTURE0);
    }
    morphModel->GetTransform().Identity().Scale(kMorphScale, kMorphScale, kMorphScale);
    morphModel->Draw();
    // After the draw: the mesh shows the weights of the frame before.
    if (morph && morph->GetWeights())
    {
        const int count = std::min(morph->GetTargetCount(), kMaxWeights);
        blendShapesBuffer->Update(0, static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(float)),
                                  morph->GetWeights());
    }
}
