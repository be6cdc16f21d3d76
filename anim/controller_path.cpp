// The path controller: its clock, the distance travelled and the end of the path.
#include "anim/controller_path.h"

#include "math/scalar.h"

CControllerPath::CControllerPath(const std::string& aName, CCurvePath* aPath, vec* positionTarget,
                                 vec* directionTarget)
    : CController(aName), path(aPath), position_target(positionTarget), direction_target(directionTarget)
{
    LogControllerCreated(GetName(), GetTypeName());
}

CControllerPath::CControllerPath(const std::string& aName) : CControllerPath(aName, nullptr, nullptr, nullptr)
{
}

CControllerPath::~CControllerPath()
{
    delete path;
    path = nullptr;
    LogControllerDestroyed(GetName(), GetTypeName());
}

void CControllerPath::SetPath(CCurvePath* newPath)
{
    if (newPath == path)
        return;
    delete path;
    path = newPath;
}

void CControllerPath::SetTargets(vec* positionTarget, vec* directionTarget)
{
    position_target = positionTarget;
    direction_target = directionTarget;
}

void CControllerPath::Update(float dt)
{
    if (!path || !position_target || clock->state == FINISHED || clock->state == WAITING)
        return;
    if (clock->state == SLEEPING)
    {
        clock->local_time += dt;
        return;
    }
    clock->local_time += dt * clock->speed;
    travelled += dt * clock->speed * velocity;

    bool outOfRange = false;
    *position_target = path->GetPoint(travelled, outOfRange);
    if (direction_target)
    {
        // Off the path (and on coincident nodes) the direction is zero: the target keeps the last
        // direction that was not, so whoever turns a model by it never gets a zero rotation.
        bool ignored = false;
        const vec direction = path->GetDirection(travelled, ignored);
        if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f)
            *direction_target = direction;
    }
    if (!outOfRange)
        return;
    switch (end_mode)
    {
    case LOOP:
        Reset(false);
        travelled = 0.0f;
        break;
    case RANDOM:
        clock->local_time = RandomRange(0.0f, 100.0f);
        travelled = clock->local_time * velocity;
        break;
    case STOP:
        clock->state = FINISHED;
        break;
    default:
        break;
    }
}
