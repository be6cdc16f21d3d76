// CViewerScene: the viewer's scene - one model on a ground grid under the demo's shaders, its clips
// on channel 0, its morph targets, an orbit camera - and its keys. The viewer window creates it once
// the OpenGL context exists, calls Init once and Frame every frame, and deletes it. In stills mode
// it draws the bind pose, then one contact sheet per clip (contact_sheet.h), a frame each, without
// text, and names the stills the window should take.
#pragma once

#include "anim/observer.h"
#include "math/vec.h"
#include "render/shader_program.h"
#include "viewer/orbit_camera.h"
#include "viewer/viewer_content.h"

#include <memory>
#include <string>
#include <vector>

class CAnimatedSkeleton;
class CMeshGeom;
class CMODEL;
class CMorphTargetController;
class CTimer;
class OGL_UNIFORM_BUFFER;

class CViewerScene
{
public:
    static constexpr int kClipKeys = 8;               // keys 1-8 play clips 0-7
    static constexpr float kStillStep = 1.0f / 30.0f; // stills mode: seconds per frame of the bind pose
    static constexpr float kGridStep = 50.0f;         // model units between grid lines
    static constexpr int kGridLines = 21;             // per direction
    static constexpr unsigned char kKeyFrame = 'F';
    static constexpr unsigned char kKeySkeleton = 'B';
    static constexpr unsigned char kKeyMorph = 'M';
    static constexpr unsigned char kKeyPause = ' ';
    // Plays the next clip on channel 1 over the upper body (the first bone named like "spine" and
    // every bone below it), over the clip on channel 0; after the last clip, the layer stops.
    static constexpr unsigned char kKeyUpperBody = 'U';
    // Toggles an additive layer on channel 2: the clip after the playing one, played as its
    // difference from its first frame on top of everything else; pressed again, it fades out.
    static constexpr unsigned char kKeyAdditive = 'A';
    // The clips' root motion moves the character over the grid (and the camera with it); this key
    // toggles in-place playback (the character back at the origin, staying there). Stills are in place.
    static constexpr unsigned char kKeyInPlace = 'I';
    static constexpr unsigned kBlendShapesBindingPoint = 2;
    static constexpr int kMorphTextureUnit = 1;

    // timer: the window's frame timer (not owned).
    CViewerScene(const CTimer& timer, const VIEWER_CONTENT& content);
    // Deletes the controllers it registered and its GPU objects; the model stays in the model cache.
    ~CViewerScene();
    CViewerScene(const CViewerScene&) = delete; // owns controllers (through the manager) and GPU objects
    CViewerScene& operator=(const CViewerScene&) = delete;

    // Programs, the model, its clips (the first one playing unless in stills mode), its morph
    // targets, the camera framing the model. False when the model did not load.
    bool Init();
    // One frame between the window's clear and its buffer swap: keys and mouse, grid, model,
    // skeleton, the animation step, the text, the controllers' update.
    void Frame();
    // Wheel notches since the last frame (positive: away from the user), from the window.
    void OnWheel(float notches) { wheel += notches; }

    // Stills mode: the file name (in screenshots/) of the still the frame just drawn shows, or
    // empty; the window takes it before the swap and calls StillTaken.
    const std::string& PendingStill() const { return pendingStill; }
    void StillTaken() { pendingStill.clear(); }
    // Stills mode: every still is taken.
    bool Finished() const { return finished; }

    CMODEL* GetModel() const { return model; }
    CAnimatedSkeleton* GetSkeleton() const;
    CMorphTargetController* GetMorphController() const { return morph; }
    const COrbitCamera& GetCamera() const { return camera; }
    int GetPlayingClip() const { return playing; }
    // The clip the upper-body layer plays, -1 for none.
    int GetUpperBodyClip() const { return upperClip; }
    // The clip the additive layer plays, -1 for none.
    int GetAdditiveClip() const { return additiveClip; }
    // Where root motion has walked the character to, and its heading (radians about +y).
    const vec& GetPlace() const { return place; }
    float GetHeading() const { return heading; }
    bool IsInPlace() const { return inPlace; }
    // The text line under the frame rate: the playing clips.
    const std::string& GetLabel() const { return label; }
    bool IsPaused() const { return paused; }
    bool IsSkeletonShown() const { return showSkeleton; }
    int GetMorphTarget() const { return morphTarget; }
    // Model-space bounds of the bind pose.
    const vec& GetBoundsMin() const { return boundsMin; }
    const vec& GetBoundsMax() const { return boundsMax; }

private:
    void LoadMorphTargets();
    void HandleInput();
    void PlayClip(int index);
    void NextMorphTarget();
    void NextUpperBodyClip();
    void ToggleAdditiveLayer();
    void ToggleInPlace();
    // The frame's root motion applied to the character's place and heading, the camera following.
    void MoveByRootMotion();
    // The animation index of the skeleton's copy of clip on channel, added the first time it is
    // asked for (copies: one per clip and channel).
    int CopyOnChannel(std::vector<int>& copies, int clip, int channel);
    void DrawGrid() const;
    void DrawModel();
    // Grid and model as seen by view, into the viewport that is set.
    void DrawView(const COrbitCamera& view);
    // Stills mode, once per frame instead of the interactive frame: the bind pose's still after two
    // frames, then a frame per clip drawing its contact sheet.
    void FrameStills();
    // The clip's contact sheet over the whole viewport: it plays the clip (the cross-fade from the
    // previous one completed at once), poses it at each sampled time and draws the views' tiles.
    void DrawSheet(int clip);
    // The skeleton posed at time seconds of clip (the playing one, at full weight).
    void PoseAt(int clip, float time);
    // Seconds from the clip's start to its last key.
    float ClipLength(int clip) const;
    // The still's file name of stage (-1: the bind pose, else the clip's index).
    std::string StillName(int stage) const;
    // The text line naming the playing clip; made when the clip changes, so the frame allocates nothing.
    void UpdateLabel();
    // "N name (file)" of clip N - 1.
    std::string ClipLabel(int clip) const;

    VIEWER_CONTENT content;
    COrbitCamera camera;
    CMODEL* model = nullptr;                 // not owned: held by the model cache
    CMeshGeom* morphMesh = nullptr;          // not owned: the model's first mesh when it morphs
    CMorphTargetController* morph = nullptr; // not owned: registered with the manager, owner controllers
    std::unique_ptr<OGL_UNIFORM_BUFFER> blendShapesBuffer; // owned: the morph weights
    CShaderProgram skinnedProgram;
    CShaderProgram morphProgram;
    CSubject controllers; // owner of every controller the scene registers
    const CTimer& timer;  // not owned
    vec boundsMin, boundsMax;
    int playing = -1;
    int missingClip = -1; // the clip key last pressed past the clip count, -1 for none
    int upperClip = -1;
    // Per clip, its copy on channel 1 (an animation index of the skeleton), -1 until first played.
    std::vector<int> upperAnimation;
    bool noSpine = false; // the upper-body layer found no spine bone: it covers the whole body
    int additiveClip = -1;
    vec place{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    bool inPlace = false;
    std::vector<int> additiveAnimation; // per clip, its copy on channel 2, -1 until first played
    int morphTarget = -1;
    bool paused = false;
    bool showSkeleton = true;
    bool dragging = false;
    float lastMouseX = 0.0f, lastMouseY = 0.0f;
    float wheel = 0.0f;
    // Stills mode.
    int stillStage = -1; // -1: bind pose, then the clip index
    int stageFrames = 0;
    std::vector<vec> sheetPoints; // the posed vertices a contact sheet frames
    std::string pendingStill;
    std::string label;
    bool finished = false;
};
