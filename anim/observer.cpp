// The observer list: removal during a pass clears entries, the end of the pass compacts them.
#include "anim/observer.h"

#include <algorithm>

void CSubject::AddObserver(CObserver* observer)
{
    if (!observer)
        return;
    if (std::find(observers.begin(), observers.end(), observer) != observers.end())
        return;
    observers.push_back(observer);
}

void CSubject::RemoveObserver(CObserver* observer)
{
    if (!observer)
        return;
    for (CObserver*& entry : observers)
        if (entry == observer)
            entry = nullptr;
}

void CSubject::NotifyObservers()
{
    // Indexed and re-read: Notify may clear entries or append new ones.
    for (size_t i = 0; i < observers.size(); ++i)
        if (observers[i])
            observers[i]->Notify();
    observers.erase(std::remove(observers.begin(), observers.end(), nullptr), observers.end());
}

int CSubject::GetObserverCount() const
{
    return static_cast<int>(
        std::count_if(observers.begin(), observers.end(), [](const CObserver* o) { return o != nullptr; }));
}
