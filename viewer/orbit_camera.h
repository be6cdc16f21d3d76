// COrbitCamera: the viewer's camera - it looks at a target point from a distance, turned by yaw and
// pitch around it; dragging turns it, the wheel moves it in and out, Frame fits a box into view.
#pragma once

#include "math/mat4.h"
#include "math/vec.h"

#include <vector>

class COrbitCamera
{
public:
    static constexpr float kTurnPerPixel = 0.01f; // radians of yaw or pitch per pixel dragged
    static constexpr float kZoomPerNotch = 0.9f;  // distance factor per wheel notch towards the target
    static constexpr float kMaxPitch = 1.5f;      // radians, just short of straight up or down
    static constexpr float kMinDistance = 1.0f;   // model units
    static constexpr float kMaxWidthShare = 0.9f; // FramePoints: the most of the view's width the points take

    // Looks at the box's centre from where the camera is turned (at first from the front, the +Z
    // side, a little from above), with all of it in view for a vertical field of view of fovDegrees.
    void Frame(const vec& boxMin, const vec& boxMax, float fovDegrees);
    // Looks at the centre of the points' box from yaw and pitch (radians), as near as it can while
    // the points, in perspective, span at most heightShare (0 to 1) of the view's height and
    // kMaxWidthShare of its width, for a vertical field of view of fovDegrees and a view aspect
    // (width over height): a tall figure fills heightShare of the height.
    void FramePoints(const std::vector<vec>& points, float yaw, float pitch, float fovDegrees, float aspect,
                     float heightShare);
    // Turns by a drag of dx, dy pixels (right and down positive).
    void Drag(float dx, float dy);
    // Notches of the wheel: positive moves towards the target.
    void Zoom(float notches);
    // World to eye space.
    mat4 GetViewMatrix() const;
    vec GetEye() const;

    vec target;
    float distance = 400.0f; // model units
    float yaw = 0.0f;        // radians around +Y; 0 looks along -Z (from the +Z side)
    float pitch = 0.2f;      // radians above the horizon
};
