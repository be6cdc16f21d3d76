// CController: the abstract base of everything that changes over time (its clock, speed, state and
// end rule). Subclasses write their result into a value owned by someone else or fire an action;
// the controller manager owns registered controllers and advances them once per frame. The clock
// lies in a small block of its own (the controller's, or one entry of an owner's array), so a pass
// over many controllers reads and writes their clocks without touching the rest of them.
#pragma once

#include "anim/observer.h"
#include "anim/shared_name.h"

#include <string>

class CController
{
public:
    // States (values of GetState).
    enum
    {
        SLEEPING = 1, // the clock runs at frame speed (speed ignored); nothing is evaluated or written
        ACTIVE = 5,   // the clock runs at frame time x speed; the end is tested; the result is written
        WAITING = 10, // frozen: Update does nothing
        FINISHED = 15 // reached the end with end mode STOP; frozen like WAITING
    };
    // End modes (values of GetEndMode); a separate set from the states although the numbers coincide.
    enum
    {
        LOOP = 5,    // Reset(false): the clock restarts at 0, the state stays
        RANDOM = 10, // the clock jumps to a random time from 0 up to the end (range set by the subclass)
        STOP = 15    // the state becomes FINISHED
    };

    // What a frame reads and writes: the time, the speed, the state and where the subclass's last
    // evaluation found itself. Defaults: time 0, speed 1, ACTIVE, no search hint.
    struct CLOCK
    {
        float local_time = 0.0f; // seconds of animation time
        float speed = 1.0f;      // factor on the frame time while ACTIVE
        int state = ACTIVE;
        int cursor = -1; // a subclass's search hint (the graph segment found last), -1 for none
    };

    // The controller owns its clock.
    explicit CController(const std::string& name);
    // The clock lives in the owner's storage at clock (not owned; it must outlive the controller);
    // it is set to the defaults here. Owners keep many controllers' clocks side by side this way.
    CController(const std::string& name, CLOCK* clock);
    // Copies every field, the observer list included (the observers themselves are shared); the copy
    // owns a clock of its own with the same values.
    CController(const CController& other);
    CController& operator=(const CController&) = delete; // subclasses own graphs and paths

    // Tells every observer, then releases the list, the name and an owned clock.
    virtual ~CController();
    // Advances the clock by dt seconds and writes the result (each subclass's rules).
    virtual void Update(float dt) = 0;
    virtual void SetSpeed(float newSpeed) { clock->speed = newSpeed; }
    virtual void SetEndMode(int mode) { end_mode = mode; }
    // local_time = 0; with activate the state becomes ACTIVE.
    virtual void Reset(bool activate);
    // The class's type word, shown in logs and in the controller list.
    virtual const char* GetTypeName() const { return "CController"; }

    // No validation, no side effect.
    void SetState(int newState) { clock->state = newState; }
    int GetState() const { return clock->state; }
    // A passive controller is advanced by its owner (a mixer), never by the manager.
    void SetPassive(bool value) { passive = value; }
    bool IsPassive() const { return passive; }

    float GetLocalTime() const { return clock->local_time; } // seconds of animation time
    float GetSpeed() const { return clock->speed; }
    int GetEndMode() const { return end_mode; }
    const std::string& GetName() const { return name.Get(); }
    // Observers told when this controller is destroyed.
    CSubject& GetObservers() { return observers; }

    // The clock itself, for an owner that advances many controllers' clocks in one pass (the bone
    // mixers); the same fields the accessors above read and write.
    CLOCK& Clock() { return *clock; }
    const CLOCK& Clock() const { return *clock; }

protected:
    CLOCK* clock;     // owned when owns_clock, else the owner's storage; never null
    CSharedName name; // the same text in every character is held once
    CSubject observers;
    int end_mode = LOOP;
    bool passive = false;
    bool owns_clock = true; // last: a subclass's small fields may follow in the padding
};

// The two log lines of the controllers that announce themselves; type is the class's type word.
void LogControllerCreated(const std::string& name, const char* type);
void LogControllerDestroyed(const std::string& name, const char* type);
