// The controller base: defaults, reset, the destruction notice and the announcement lines.
#include "anim/controller.h"

#include "core/log.h"

CController::CController(const std::string& aName) : clock(nullptr), name(aName)
{
    clock = new CLOCK();
}

// Overwrites whatever the owner's entry held; the pointer is dereferenced here, so it must not be
// null.
CController::CController(const std::string& aName, CLOCK* aClock)
    : clock(aClock), name(aName), owns_clock(false)
{
    *clock = CLOCK();
}

// owns_clock is left out of the list and so takes its default, true, even when other borrows its
// clock.
CController::CController(const CController& other)
    : clock(new CLOCK(*other.clock)), name(other.name), observers(other.observers), end_mode(other.end_mode),
      passive(other.passive)
{
}

CController::~CController()
{
    // Comes before the delete, so observers can still read the clock; the subclass part is already
    // gone.
    observers.NotifyObservers();
    if (owns_clock)
        delete clock;
}

void CController::Reset(bool activate)
{
    // Speed and cursor keep their values; without activate a FINISHED controller stays FINISHED.
    clock->local_time = 0.0f;
    if (activate)
        clock->state = ACTIVE;
}

void LogControllerCreated(const std::string& name, const char* type)
{
    CLog::Instance().Info("Creating Controller - %s (%s)", name.c_str(), type);
}

void LogControllerDestroyed(const std::string& name, const char* type)
{
    CLog::Instance().Info("Destroying Controller - %s (%s)", name.c_str(), type);
}
