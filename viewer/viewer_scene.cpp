// The viewer's scene: set-up, input, drawing and the stills sequence.
#include "viewer/viewer_scene.h"

#include "anim/animated_skeleton.h"
#include "anim/controller_manager.h"
#include "anim/morph_target.h"
#include "anim/morph_target_controller.h"
#include "anim/skeletal_animation.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "core/debug_draw_interface.h"
#include "core/input.h"
#include "core/timer.h"
#include "core/virtual_keys.h"
#include "render/font.h"
#include "render/renderer.h"
#include "render/texture_buffer.h"
#include "render/uniform_buffer.h"
#include "viewer/contact_sheet.h"
#include "viewer/model_bounds.h"
#include "viewer/viewer_morph_fade.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace
{
// One morph texel is an RGBA32F element, hence four floats.
constexpr int kMorphElementFloats = 4;
constexpr int kMaxWeights = CMorphTargetData::kMaxTargets;
constexpr int kBlendShapesBytes = CMorphTargetData::kMaxTargets * static_cast<int>(sizeof(float));
constexpr int kTextLine = 18;  // pixels between text lines
constexpr int kBindFrames = 2; // stills mode: frames before the bind pose's still is taken
} // namespace

CViewerScene::CViewerScene(const CTimer& aTimer, const VIEWER_CONTENT& aContent)
    : content(aContent), timer(aTimer)
{
}

// The mesh lets go of the morph controller before the observers are notified, so it no longer
// points at that controller whatever the notification leads to.
CViewerScene::~CViewerScene()
{
    if (morphMesh)
        morphMesh->SetMorphController(nullptr);
    controllers.NotifyObservers();
    blendShapesBuffer.reset();
}

// Null before the model is loaded and when it has no rig. The rest of the class uses this as its
// test for a rigged model.
CAnimatedSkeleton* CViewerScene::GetSkeleton() const
{
    return model ? model->GetAnimatedSkeleton() : nullptr;
}

// Returns false as soon as the model fails to load. The later steps build on each other: the morph
// set-up needs the uniform buffer, and framing the camera needs the bounds.
bool CViewerScene::Init()
{
    skinnedProgram.Create("skinned.frag", "skinned.vert");
    morphProgram.Create("morph.frag", "morph.vert");
    if (!CModelManager::Instance().AddModel(content.model.c_str(), model))
        return false;
    if (CAnimatedSkeleton* skeleton = GetSkeleton())
    {
        // Clips are added first and in list order, so a clip's index is also its animation index.
        // PlayClip, ClipLength and PoseAt rely on that; the copies for the other channels come
        // after them.
        for (const std::string& clip : content.clips)
            skeleton->AddAnimation(clip, 0);
        // Imported rigs move some bones by translation (hips, controllers that carry a weapon), and
        // mocap walks and jumps travel: translation tracks and root motion (which turns them on).
        skeleton->SetTranslationTracks(true);
        skeleton->SetRootMotion(true);
    }
    // Has to exist before LoadMorphTargets, which binds the morph program's block to it.
    blendShapesBuffer = std::make_unique<OGL_UNIFORM_BUFFER>(kBlendShapesBindingPoint, kBlendShapesBytes);
    blendShapesBuffer->Allocate(nullptr, GL_DYNAMIC_DRAW);
    blendShapesBuffer->BindRange();
    LoadMorphTargets();
    // Null skinning measures the bind pose. These bounds are kept for the reframing key and as a
    // fallback in DrawSheet.
    ModelBounds(*model, nullptr, 0, boundsMin, boundsMax);
    camera.Frame(boundsMin, boundsMax, CRenderer::Instance().GetFov());
    inPlace = content.stills; // the stills frame the character where it stands
    UpdateLabel();
    // The stills sequence starts with the bind pose, so no clip may be playing yet.
    if (!content.stills && !content.clips.empty())
        PlayClip(0);
    return true;
}

// Morph targets go on the model's first mesh, and just when that is a geometry mesh. If there is
// none, or the file is absent or too short, morph stays unset and the shader gets a target count
// of 0, which leaves the program's uniforms defined either way.
void CViewerScene::LoadMorphTargets()
{
    const std::vector<CMeshBase*>& meshes = model->GetMeshes();
    CMeshGeom* mesh = nullptr;
    if (model->GetGeometryCount() > 0 && !meshes.empty() && meshes.front()->Kind() == MESH_KIND::GEOM)
        mesh = static_cast<CMeshGeom*>(meshes.front());
    CMorphTargetData data;
    bool loaded = false;
    if (mesh && !content.morph.empty() && data.Load(content.morph.c_str(), mesh->GetVertexCount()))
    {
        // One texel per vertex and target: 1000 vertices with 8 targets need 8000 texels, or 32000
        // floats. The product is formed in size_t so that it does not overflow an int.
        const size_t elements =
            static_cast<size_t>(mesh->GetVertexCount()) * static_cast<size_t>(data.GetTargetCount());
        // Keeps the upload from reading past the end of data that holds fewer floats than the
        // counts call for.
        if (data.GetFloatCount() >= elements * kMorphElementFloats)
        {
            auto buffer = std::make_unique<OGL_TEXTURE_BUFFER>(GL_RGBA32F);
            buffer->Upload(static_cast<GLsizei>(elements), data.GetData(), GL_STATIC_DRAW);
            // The mesh owns the buffer from here on; DrawModel gets it back through GetMorphData.
            mesh->SetMorphData(std::move(buffer));
            morph = new CViewerMorphFade("VIEWER_MORPH", data);
            mesh->SetMorphController(morph);
            CControllerManager::Instance().AddController(morph, &controllers);
            morphMesh = mesh;
            loaded = true;
        }
    }
    // Uniforms are set on the program in use, so this comes before them. The target count is read
    // from data, which is why Release waits until the end.
    morphProgram.Use();
    morphProgram.SetUniform1i("blend_shapes_count", loaded ? data.GetTargetCount() : 0);
    morphProgram.SetUniform1i("vert_count", mesh ? mesh->GetVertexCount() : 0);
    morphProgram.SetUniform1i("buffer", kMorphTextureUnit);
    morphProgram.BindUniformBlock(*blendShapesBuffer, "blend_shapes");
    data.Release();
}

// The index comes straight from a key and may lie past the last clip. Such a request just sets
// missingClip for the label, and the next request that succeeds clears it.
void CViewerScene::PlayClip(int index)
{
    CAnimatedSkeleton* skeleton = GetSkeleton();
    missingClip = -1;
    if (!skeleton || index >= static_cast<int>(content.clips.size()) || !skeleton->GetAnimation(index))
        missingClip = index; // the label says so; the playing clip plays on
    else
    {
        skeleton->PlayAnimation(index);
        playing = index;
    }
    UpdateLabel();
}

// Steps the clip on channel 1 through the list and then off: with two clips, repeated presses give
// clip 0, clip 1, none, clip 0 again. Channel 0 goes on with its own clip.
void CViewerScene::NextUpperBodyClip()
{
    CAnimatedSkeleton* skeleton = GetSkeleton();
    if (!skeleton || content.clips.empty())
        return;
    const int next = upperClip + 1;
    if (next >= static_cast<int>(content.clips.size()))
    {
        skeleton->StopChannel(1);
        upperClip = -1;
        UpdateLabel();
        return;
    }
    // Has to be read before CopyOnChannel, which sizes the list. It is true for the first press
    // alone, so the bone search and the mask are done once.
    const bool first = upperAnimation.empty();
    const int animation = CopyOnChannel(upperAnimation, next, 1);
    if (first)
    {
        const CSkeleton& bones = skeleton->GetSkeleton();
        std::string spine;
        // Stops at the first bone in index order whose name contains "spine" in any letter case.
        // The lowered copy serves the search; BranchMask gets the name in its original spelling.
        for (unsigned i = 0; i < bones.GetBoneCount() && spine.empty(); ++i)
        {
            std::string name = bones.GetBone(static_cast<int>(i))->Name();
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (name.find("spine") != std::string::npos)
                spine = bones.GetBone(static_cast<int>(i))->Name();
        }
        // With no such bone the channel gets an empty mask, and noSpine makes the label say that
        // the whole body is affected.
        noSpine = spine.empty();
        skeleton->SetChannelMask(1, noSpine ? std::vector<float>() : bones.BranchMask(spine));
    }
    skeleton->PlayAnimation(animation);
    upperClip = next;
    UpdateLabel();
}

// Gives the animation index of a clip's copy on a channel, adding the copy at first use and
// remembering it in copies, where -1 means not added yet. The same clip can thus run on two
// channels with separate clocks. The caller must have checked for a skeleton and a valid clip
// index.
int CViewerScene::CopyOnChannel(std::vector<int>& copies, int clip, int channel)
{
    CAnimatedSkeleton* skeleton = GetSkeleton();
    copies.resize(content.clips.size(), -1);
    int& animation = copies[static_cast<size_t>(clip)];
    if (animation < 0)
    {
        skeleton->AddAnimation(content.clips[static_cast<size_t>(clip)], channel);
        // A new animation is the last one: with three clips loaded as 0 to 2, the first copy made
        // gets index 3.
        animation = skeleton->GetAnimationCount() - 1;
    }
    return animation;
}

// Turns the layer on channel 2 on or off. The clip is chosen when it is turned on, so playing
// another clip later does not change the layer.
void CViewerScene::ToggleAdditiveLayer()
{
    CAnimatedSkeleton* skeleton = GetSkeleton();
    if (!skeleton || content.clips.empty())
        return;
    if (additiveClip >= 0)
    {
        skeleton->StopChannel(2);
        additiveClip = -1;
        UpdateLabel();
        return;
    }
    const int clips = static_cast<int>(content.clips.size());
    // Takes the clip after the one playing, so the layer shows something different: with three
    // clips and clip 2 playing, (2 + 1) % 3 gives clip 0. From the bind pose it takes clip 0, and
    // a single clip is layered on itself.
    const int clip = playing < 0 ? 0 : (playing + 1) % clips;
    skeleton->SetChannelAdditive(2, true); // before the first copy: every copy on channel 2 takes it
    skeleton->PlayAnimation(CopyOnChannel(additiveAnimation, clip, 2));
    additiveClip = clip;
    UpdateLabel();
}

void CViewerScene::ToggleInPlace()
{
    inPlace = !inPlace;
    if (inPlace) // back at the origin, the camera with it
    {
        // MoveByRootMotion has added the same steps to the target and to place, so subtracting
        // place brings the camera back while keeping its offset from the character.
        camera.target = camera.target - place;
        place = vec(0.0f, 0.0f, 0.0f);
        heading = 0.0f;
        model->GetTransform() = mat4();
    }
    UpdateLabel();
}

// Reads the motion of the skeleton's latest update, so it must run once after each Update: a
// second call would add the same step again.
void CViewerScene::MoveByRootMotion()
{
    const CAnimatedSkeleton* skeleton = GetSkeleton();
    if (!skeleton || inPlace)
        return;
    const ROOT_MOTION m = skeleton->GetRootMotion();
    // The move is in the character's frame: turned by its heading into the grid's.
    const float c = std::cos(heading), s = std::sin(heading);
    // Rotates the step about +Y by the heading: at 90 degrees (c = 0, s = 1) a step of one unit
    // along +Z becomes one unit along +X. Vertical motion is left out, so place stays on the
    // ground plane.
    const vec step(c * m.translation.x + s * m.translation.z, 0.0f,
                   -s * m.translation.x + c * m.translation.z);
    place = place + step;
    // Added after the step, so the step is turned by the heading the character had when it began.
    heading += m.yaw;
    camera.target = camera.target + step;
    mat4& transform = model->GetTransform();
    // A quaternion about +Y holds half the angle: a heading of 90 degrees gives roughly (0, 0.707,
    // 0, 0.707).
    transform.SetRotation(vec4(0.0f, std::sin(0.5f * heading), 0.0f, std::cos(0.5f * heading)));
    transform.SetTranslation(place);
}

// Cycles through the targets and back to the base shape: with three targets, -1, 0, 1, 2, -1. The
// old target is disabled as the new one is enabled, so the two fades overlap.
void CViewerScene::NextMorphTarget()
{
    if (!morph || morph->GetTargetCount() <= 0)
        return;
    morph->DisableTarget(morphTarget);
    morphTarget = morphTarget + 1 < morph->GetTargetCount() ? morphTarget + 1 : -1; // -1: the base shape
    morph->EnableTarget(morphTarget);
    UpdateLabel();
}

void CViewerScene::HandleInput()
{
    CInput& input = CInput::Instance();
    const auto pressed = [&input](unsigned char key)
    {
        if (!input.IsKeyDown(key))
            return false;
        input.ReleaseKey(key); // a held key acts once, until its next auto-repeat
        return true;
    };
    // The key codes of the digit keys equal their characters, so '1' + k is the key for clip k.
    for (int k = 0; k < kClipKeys; ++k)
        if (pressed(static_cast<unsigned char>('1' + k)))
            PlayClip(k);
    if (pressed(kKeyPause))
        paused = !paused;
    if (pressed(kKeySkeleton))
        showSkeleton = !showSkeleton;
    if (pressed(kKeyMorph))
        NextMorphTarget();
    if (pressed(kKeyUpperBody))
        NextUpperBodyClip();
    if (pressed(kKeyAdditive))
        ToggleAdditiveLayer();
    if (pressed(kKeyInPlace))
        ToggleInPlace();
    if (pressed(kKeyFrame))
        camera.Frame(boundsMin, boundsMax, CRenderer::Instance().GetFov());
    if (pressed(VK_F3))
        CControllerManager::Instance().ToggleWindow(nullptr, nullptr);

    const float x = input.GetMouseX(), y = input.GetMouseY();
    if (input.IsMouseButtonDown(0))
    {
        // The frame in which the button goes down just notes the position; turning starts with the
        // next one. Otherwise the view would jump by whatever distance lay between the last
        // position and the press.
        if (dragging)
            camera.Drag(x - lastMouseX, y - lastMouseY);
        dragging = true;
    }
    else
    {
        dragging = false;
    }
    lastMouseX = x;
    lastMouseY = y;
    // Cleared once used, so a wheel movement zooms a single time.
    if (wheel != 0.0f)
    {
        camera.Zoom(wheel);
        wheel = 0.0f;
    }
}

void CViewerScene::DrawGrid() const
{
    if (!g_pDebugDraw)
        return;
    // Lines enclose one gap fewer than their number: 11 lines at a step of 10 would reach from -50
    // to 50, centred on the origin.
    const float half = kGridStep * (kGridLines - 1) * 0.5f;
    g_pDebugDraw->SetColor(0.45f, 0.45f, 0.45f);
    g_pDebugDraw->BeginLines(1.0f);
    for (int i = 0; i < kGridLines; ++i)
    {
        const float at = -half + kGridStep * static_cast<float>(i);
        g_pDebugDraw->AddLine(vec(at, 0.0f, -half), vec(at, 0.0f, half));
        g_pDebugDraw->AddLine(vec(-half, 0.0f, at), vec(half, 0.0f, at));
    }
    g_pDebugDraw->EndLines();
}

// Picks the program by what the model has. A skeleton comes first, so a rigged model is drawn by
// the skinned program even when it has morph targets; the morph program serves unrigged models,
// and the default program the rest.
void CViewerScene::DrawModel()
{
    CRenderer& r = CRenderer::Instance();
    if (GetSkeleton())
    {
        skinnedProgram.Use();
        model->DrawSkinned();
        return;
    }
    if (morphMesh && morph)
    {
        morphProgram.Use();
        r.ActiveTexture(GL_TEXTURE0 + kMorphTextureUnit);
        morphMesh->GetMorphData()->Bind();
        // Back to unit 0, so that textures bound while drawing the model do not replace the morph
        // buffer on its own unit.
        r.ActiveTexture(GL_TEXTURE0);
        model->Draw();
        if (morph->GetWeights())
        {
            // The uniform buffer has room for kMaxWeights floats; a larger target count must not
            // write past it.
            const int count = std::min(morph->GetTargetCount(), kMaxWeights);
            blendShapesBuffer->Update(0,
                                      static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(float)),
                                      morph->GetWeights());
        }
        return;
    }
    r.GetDefaultProgram().Use();
    model->Draw();
}

// The number shown is the key that plays the clip, one more than its index: Man_run.xqa as clip 0
// of Man.xq2 reads "1 run (Man_run.xqa)". The index must be valid.
std::string CViewerScene::ClipLabel(int clip) const
{
    const std::string& file = content.clips[static_cast<size_t>(clip)];
    return std::to_string(clip + 1) + " " + ClipName(content.model, file) + " (" + file + ")";
}

// Rebuilds the whole label from the current state. Frame just prints the stored text, so a change
// to the playing clip, a layer, the morph target or the in-place switch has to be followed by a
// call here. Pausing is not part of it; Frame adds that itself.
void CViewerScene::UpdateLabel()
{
    const bool clipPlays = playing >= 0 && playing < static_cast<int>(content.clips.size());
    if (clipPlays)
        label = ClipLabel(playing);
    else if (!GetSkeleton() && morph && morph->GetTargetCount() > 0) // a morph-only model
        label = morphTarget < 0 ? "base shape"
                                : "morph target " + std::to_string(morphTarget + 1) + " of " +
                                      std::to_string(morph->GetTargetCount());
    else
        label = "bind pose";
    if (upperClip >= 0)
        label += (noSpine ? std::string(" | no spine bone, whole body: ") : std::string(" | upper body: ")) +
                 ClipLabel(upperClip);
    if (additiveClip >= 0)
        label += " | additive: " + ClipLabel(additiveClip);
    // Stills mode sets inPlace by itself, so there it is not worth a mention.
    if (inPlace && !content.stills)
        label += " | in place";
    if (missingClip >= 0)
        label += " | no clip " + std::to_string(missingClip + 1);
}

// Stage -1 is the bind pose; stage n is clip n, numbered from 1 so the files sort in the order
// they were made: walks/Man_run.xqa at stage 0 gives 01_Man_run.png.
std::string CViewerScene::StillName(int stage) const
{
    if (stage < 0)
        return "00_bind.png";
    std::string clip = content.clips[static_cast<size_t>(stage)];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    clip = clip.substr(clip.find_last_of('/') + 1);
    clip = clip.substr(0, clip.rfind('.'));
    char name[128];
    // The clip's part is cut at 80 characters, so number, name and extension fit into the 128
    // bytes.
    std::snprintf(name, sizeof name, "%02d_%.80s.png", stage + 1, clip.c_str());
    return name;
}

// A clip lasts as long as its longest rotation or position track. The result is 0 when the clip is
// not there or has no tracks. Needs a skeleton.
float CViewerScene::ClipLength(int clip) const
{
    const CControllerSkeletalAnimation* animation = GetSkeleton()->GetAnimation(clip);
    float length = 0.0f;
    if (animation)
        for (const CControllerSkeletalAnimation::BONE_KEYFRAMED& bone : animation->GetBonesKeyframed())
        {
            if (bone.rot_graph)
                length = std::max(length, bone.rot_graph->GetEndTime());
            if (bone.pos_graph)
                length = std::max(length, bone.pos_graph->GetEndTime());
        }
    return length;
}

// Restarts the clip and moves on by time in one update, so the pose depends on the time asked for
// and not on what was sampled before. DrawSheet can therefore visit the same times twice.
void CViewerScene::PoseAt(int clip, float time)
{
    CAnimatedSkeleton* skeleton = GetSkeleton();
    skeleton->GetAnimation(clip)->Reset(true);
    skeleton->Update(time);
}

// Loads projection and view, then draws grid and model. The view stays loaded afterwards, and
// Frame draws the skeleton's lines with it.
void CViewerScene::DrawView(const COrbitCamera& view)
{
    CRenderer& r = CRenderer::Instance();
    r.GetDefaultProgram().Use();
    r.UploadProjection();
    r.GetModelView() = view.GetViewMatrix();
    r.UploadModelView();
    DrawGrid();
    DrawModel();
}

// Draws one clip as a sheet of tiles, sampled times by views. It goes through the times twice:
// first to gather the vertices of the sampled poses, then to draw, because a camera that suits
// every time can be worked out just when the points are complete.
void CViewerScene::DrawSheet(int clip)
{
    using namespace contact_sheet;
    CAnimatedSkeleton* skeleton = GetSkeleton();
    PlayClip(clip);
    skeleton->Update(CSkeletalAnimationChannel::kFadeTime); // the previous clip faded out at once
    float times[kTimes];
    // Shares of the length, not fixed seconds: a share of 0.5 falls at 1 second in a 2 second
    // clip.
    for (int t = 0; t < kTimes; ++t)
        times[t] = kTimeShares[t] * ClipLength(clip);

    // The figure at every sampled time: a view's tiles share its camera, so a crouch or a jump shows
    // against the grid instead of being framed away.
    sheetPoints.clear();
    for (float time : times)
    {
        PoseAt(clip, time);
        AppendModelVertices(*model, skeleton->GetSkinningMatrices(), skinning_count, sheetPoints);
    }
    // FramePoints does nothing for an empty list, so a model that yields no vertices is framed by
    // its bounds instead.
    if (sheetPoints.empty())
        sheetPoints = {boundsMin, boundsMax};

    CRenderer& r = CRenderer::Instance();
    // Read before the loop, since SetViewport changes the size these return.
    const int width = r.GetViewportWidth(), height = r.GetViewportHeight();
    for (int t = 0; t < kTimes; ++t)
    {
        // Posed once per time; the views of that time share the pose.
        PoseAt(clip, times[t]);
        for (int v = 0; v < kViews; ++v)
        {
            const TILE tile = Tile(width, height, t, v);
            r.SetViewport(tile.width, tile.height); // the projection for the tile's aspect
            // SetViewport takes a size without a position. This call comes after it so that the
            // tile's corner is in force when the tile is drawn.
            glViewport(tile.x, tile.y, tile.width, tile.height);
            COrbitCamera view;
            view.FramePoints(sheetPoints, kViewOf[v].yaw, kViewOf[v].pitch, r.GetFov(),
                             static_cast<float>(tile.width) / static_cast<float>(tile.height),
                             kFigureHeightShare);
            DrawView(view);
        }
    }
    // Puts the full size back; otherwise the next sheet would divide up the last tile instead of
    // the window.
    r.SetViewport(width, height);
}

// Advances the sequence by one call and names a still once its picture is drawn. With two clips,
// calls 1 and 2 draw the bind pose and the second names it, call 3 draws the sheet of clip 0, and
// call 4 that of clip 1 and finishes.
void CViewerScene::FrameStills()
{
    if (stillStage < 0)
    {
        DrawView(camera);
        if (CAnimatedSkeleton* skeleton = GetSkeleton())
            skeleton->Update(kStillStep);
        // A fixed step instead of the timer's, so the stills do not depend on how fast the machine
        // draws.
        CControllerManager::Instance().Update(kStillStep);
        if (++stageFrames < kBindFrames)
            return;
    }
    else
    {
        DrawSheet(stillStage);
    }
    // Named before the stage moves on, so the name belongs to the picture just drawn.
    pendingStill = StillName(stillStage);
    ++stillStage;
    // Without clips or without a skeleton there are no sheets to draw, and the bind pose is the
    // one still.
    if (stillStage >= static_cast<int>(content.clips.size()) || !GetSkeleton())
        finished = true;
}

// Runs one frame: input first, then drawing, then the clocks. Stills mode leaves early and draws
// no text, so the pictures hold just the grid and the model.
void CViewerScene::Frame()
{
    CRenderer& r = CRenderer::Instance();
    HandleInput();
    if (content.stills)
    {
        if (!finished)
            FrameStills();
        return;
    }
    // While paused the updates still run, with a step of 0, so camera, keys and text go on
    // working.
    const float dt = paused ? 0.0f : timer.GetFrameTime();

    DrawView(camera);
    if (showSkeleton)
        model->DrawSkeleton();
    if (CAnimatedSkeleton* skeleton = GetSkeleton())
    {
        // Updated after drawing, so the new pose shows in the next frame. The root motion of this
        // same update is applied right after it, which keeps pose and place in step.
        skeleton->Update(dt);
        MoveByRootMotion();
    }

    // The text must not be moved by the camera, so the view matrix is cleared before printing.
    r.GetModelView().Identity();
    r.UploadModelView();
    CFont& font = CFont::Instance();
    font.Print(0, 0, "FPS %f", timer.GetFPS());
    // The label names the morph target for unrigged models alone, so a rigged model gets its
    // number here. The label is passed as an argument, which keeps a percent sign in a file name
    // from being read as a format.
    if (morphTarget >= 0 && GetSkeleton())
        font.Print(0, kTextLine, "%s%s  morph %d", label.c_str(), paused ? " (paused)" : "", morphTarget);
    else
        font.Print(0, kTextLine, "%s%s", label.c_str(), paused ? " (paused)" : "");
    CControllerManager& manager = CControllerManager::Instance();
    manager.Update(dt);
    // The clips play inside the skeleton, apart from the manager: the list shows each after its own
    // controllers, followed by its tracks (whose clocks run; the clip's own stands still while the
    // mixers step its tracks).
    if (IControllerListView* list = manager.GetWindow())
        if (const CAnimatedSkeleton* skeleton = GetSkeleton())
            for (int i = 0; i < skeleton->GetAnimationCount(); ++i)
            {
                const CControllerSkeletalAnimation& clip = *skeleton->GetAnimation(i);
                list->AddRow(clip);
                for (const CControllerSkeletalAnimation::BONE_KEYFRAMED& bone : clip.GetBonesKeyframed())
                {
                    // A bone may have a position track, a rotation track or both, so the two are
                    // tested separately.
                    if (bone.pos_controller)
                        list->AddRow(*bone.pos_controller);
                    if (bone.rot_controller)
                        list->AddRow(*bone.rot_controller);
                }
            }
}
