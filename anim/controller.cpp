// The controller base: defaults, reset, the destruction notice and the announcement lines.
#include "anim/controller.h"

#include "core/log.h"

CController::CController(const std::string& aName) : name(aName) {}

CController::~CController()
{
    observers.NotifyObservers();
}

void CController::Reset(bool activate)
{
    local_time = 0.0f;
    if (activate)
        state = ACTIVE;
}

void LogControllerCreated(const std::string& name, const char* type)
{
    CLog::Instance().Info("Creating Controller - %s (%s)", name.c_str(), type);
}

void LogControllerDestroyed(const std::string& name, const char* type)
{
    CLog::Instance().Info("Destroying Controller - %s (%s)", name.c_str(), type);
}
