// CController: the abstract base of everything that changes over time (its clock, speed, state and
// end rule). Subclasses write their result into a value owned by someone else or fire an action;
// the controller manager owns registered controllers and advances them once per frame.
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

    explicit CController(const std::string& name);
    // Copies every field, the observer list included (the observers themselves are shared).
    CController(const CController&) = default;
    CController& operator=(const CController&) = delete; // subclasses own graphs and paths

    // Tells every observer, then releases the list and the name.
    virtual ~CController();
    // Advances the clock by dt seconds and writes the result (each subclass's rules).
    virtual void Update(float dt) = 0;
    virtual void SetSpeed(float newSpeed) { speed = newSpeed; }
    virtual void SetEndMode(int mode) { end_mode = mode; }
    // local_time = 0; with activate the state becomes ACTIVE.
    virtual void Reset(bool activate);
    // The class's type word, shown in logs and in the controller list.
    virtual const char* GetTypeName() const { return "CController"; }

    // No validation, no side effect.
    void SetState(int newState) { state = newState; }
    int GetState() const { return state; }
    // A passive controller is advanced by its owner (a mixer), never by the manager.
    void SetPassive(bool value) { passive = value; }
    bool IsPassive() const { return passive; }

    float GetLocalTime() const { return local_time; } // seconds of animation time
    float GetSpeed() const { return speed; }
    int GetEndMode() const { return end_mode; }
    const std::string& GetName() const { return name.Get(); }
    // Observers told when this controller is destroyed.
    CSubject& GetObservers() { return observers; }

protected:
    float local_time = 0.0f; // seconds of animation time
    float speed = 1.0f;      // factor on the frame time while ACTIVE
    int end_mode = LOOP;
    int state = ACTIVE;
    CSharedName name; // the same text in every character is held once
    CSubject observers;
    bool passive = false; // last: a subclass's small fields may follow in the padding
};

// The two log lines of the controllers that announce themselves; type is the class's type word.
void LogControllerCreated(const std::string& name, const char* type);
void LogControllerDestroyed(const std::string& name, const char* type);
