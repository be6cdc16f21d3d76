// CControllerPath: moves a point along a curve path at a velocity in path units per second and
// writes the position (and optionally the direction of travel) into vectors owned by someone else.
// Owns its path. The demo drives its character and its camera with it.
#pragma once

#include "anim/controller.h"
#include "anim/curve_path.h"
#include "math/vec.h"

class CControllerPath : public CController
{
public:
    // Takes over the path (may be null); the targets are not owned (the direction may be null).
    CControllerPath(const std::string& aName, CCurvePath* aPath, vec* positionTarget, vec* directionTarget);
    explicit CControllerPath(const std::string& aName);
    CControllerPath(const CControllerPath&) = delete; // owns its path
    CControllerPath& operator=(const CControllerPath&) = delete;
    ~CControllerPath() override;

    // Advances travelled by dt x speed x velocity and writes the point (and direction) there; a zero
    // direction is not written, so the direction target keeps the last one that was not zero. The
    // end test comes after the write: off the path the position holds node 0 for this update, then
    // LOOP restarts at 0, RANDOM jumps to RandomRange(0, 100) seconds, STOP finishes.
    void Update(float dt) override;
    const char* GetTypeName() const override { return "CControllerLinearPath"; }

    // Path units per second of controller time; graph controllers and scene actions write it here.
    float& GetVelocity() { return velocity; }
    // Distance along the path from node 0, in path units.
    float GetTravelled() const { return travelled; }
    CCurvePath* GetPath() const { return path; } // still owned by the controller

    // Replaces the path, deleting the previous one (the controller owns the new one).
    void SetPath(CCurvePath* newPath);
    void SetTargets(vec* positionTarget, vec* directionTarget);

private:
    CCurvePath* path = nullptr;      // owned
    float velocity = 1.0f;           // path units per second
    float travelled = 0.0f;          // path units from node 0
    vec* position_target = nullptr;  // not owned
    vec* direction_target = nullptr; // not owned; null when not wanted; never written with zero
};
