// The observer list: removal during a pass clears entries, the end of the pass compacts them.
#include "anim/observer.h"

#include <algorithm>

// The copy gets a vector of its own, so adding or removing on one subject later leaves the other's
// list alone. Entries cleared but not yet compacted come along as nulls.
CSubject::CSubject(const CSubject& other)
{
    if (other.observers)
        observers = std::make_unique<std::vector<CObserver*>>(*other.observers);
}

CSubject& CSubject::operator=(const CSubject& other)
{
    if (this != &other)
        observers = other.observers ? std::make_unique<std::vector<CObserver*>>(*other.observers) : nullptr;
    return *this;
}

void CSubject::AddObserver(CObserver* observer)
{
    if (!observer)
        return;
    if (!observers)
        observers = std::make_unique<std::vector<CObserver*>>();
    if (std::find(observers->begin(), observers->end(), observer) != observers->end())
        return;
    // A removed observer that is added again goes to the end, since its old entry is now null and
    // no longer matches.
    observers->push_back(observer);
}

void CSubject::RemoveObserver(CObserver* observer)
{
    if (!observer || !observers)
        return;
    for (CObserver*& entry : *observers)
        if (entry == observer)
            entry = nullptr;
}

void CSubject::NotifyObservers()
{
    if (!observers)
        return;
    // Indexed and re-read: Notify may clear entries or append new ones.
    std::vector<CObserver*>& list = *observers;
    // If A's Notify removes B from A, B, C, the list reads A, null, C and C is still reached at
    // index 2. Erasing at once would move C to index 1 and skip it.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i])
            list[i]->Notify();
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

int CSubject::GetObserverCount() const
{
    if (!observers)
        return 0;
    return static_cast<int>(
        std::count_if(observers->begin(), observers->end(), [](const CObserver* o) { return o != nullptr; }));
}
