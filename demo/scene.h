// CScene: the demonstration the window creates once the OpenGL context exists - its programs, models,
// clips, morph targets, paths and controllers - and what it does every frame. The window owns it.
// For now it holds nothing: the demo scene is filled in here (Init builds, Frame updates and draws).
#pragma once

class CTimer;

class CScene
{
public:
    // timer is the window's frame timer; Frame reads the previous frame's rate and time from it.
    explicit CScene(const CTimer& timer);
    ~CScene();
    CScene(const CScene&) = delete; // owns its controllers and GPU objects
    CScene& operator=(const CScene&) = delete;

    // Builds everything the demo shows; true when it could be built (it carries on past missing files).
    bool Init();
    // One frame between the window's clear and its buffer swap.
    void Frame();
};
