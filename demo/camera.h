// CCamera: the demo's free-look camera - an eye position with an orthonormal frame, flown with
// W/A/S/D, turned with the mouse, reset with R, and written as the renderer's view matrix.
// A member of the demo scene; the camera path controller writes its position in path mode.
#pragma once

#include "math/mat4.h"
#include "math/vec.h"

class CCamera
{
public:
    // Virtual keys of the free flight.
    static constexpr unsigned char kKeyForward = 'W';
    static constexpr unsigned char kKeyBack = 'S';
    static constexpr unsigned char kKeyLeft = 'A';
    static constexpr unsigned char kKeyRight = 'D';
    static constexpr unsigned char kKeyReset = 'R';
    // Radians of turn per pixel of cursor displacement.
    static constexpr float kMouseSensitivity = 0.001f;

    // Reset, then hides the system cursor for as long as the camera exists.
    CCamera();
    // Shows the cursor again.
    ~CCamera();
    CCamera(const CCamera&) = delete; // holds one hide of the cursor's display counter
    CCamera& operator=(const CCamera&) = delete;

    // Eye at the origin looking along +Z with +Y up.
    void Reset();
    // One frame of free flight: Move, then Apply. step is the distance moved while a key is held.
    void Update(float step);
    // Keys, mouse (re-centring the cursor on the configured client centre, in screen pixels) and
    // movement, without touching the renderer.
    void Move(float step);
    // Turns the frame; angles in radians, roll ignored. Pitch stops exactly at straight up or down.
    void Rotate(float pitch, float yaw, float roll);
    // Writes the view matrix into the renderer's model-view matrix (not uploaded).
    void Apply() const;
    // World to eye space: rows right, up, -forward, then the translation by -position.
    mat4 GetViewMatrix() const;

    vec position; // eye point, world units; also the camera path controller's target
    vec forward;  // viewing direction, unit length
    vec up;       // unit length
    vec right;    // unit length, forward x up
};
