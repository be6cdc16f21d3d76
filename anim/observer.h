// CObserver and CSubject: the owner-destruction notice between controllers, their owners and the
// controller manager. The list owns nothing; an owner calls NotifyObservers from its destructor.
#pragma once

#include <memory>
#include <vector>

class CObserver
{
public:
    // Called once per notification pass; may remove itself (or another) from the list it is in.
    virtual void Notify() {}

protected:
    // Observers are never deleted through this interface.
    ~CObserver() = default;
};

class CSubject
{
public:
    CSubject() = default;
    // Copies share the observers (the pointers are copied, not the observers).
    CSubject(const CSubject& other);
    CSubject& operator=(const CSubject& other);

    // Appends the observer unless it is already in the list; null is ignored.
    void AddObserver(CObserver* observer);
    // Clears the observer's entry (the list keeps its length, so a pass under way is not disturbed).
    void RemoveObserver(CObserver* observer);
    // Calls Notify on every entry that is still set, then drops the cleared entries.
    void NotifyObservers();

    // Entries still set.
    int GetObserverCount() const;

private:
    // owned: the list, made by the first AddObserver (most controllers never have an observer, and a
    // character holds about a hundred of them); the observers in it are not owned
    std::unique_ptr<std::vector<CObserver*>> observers;
};
