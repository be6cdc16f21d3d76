// The controller registry: registration, look-ups, deletion (alone or with the owner), the
// per-frame pass and the list-window refresh.
#include "anim/controller_manager.h"

#include "anim/controller_list_view.h"
#include "core/log.h"

#include <algorithm>

void CControllerManager::CONTROLLER::Notify()
{
    if (owner)
        owner->RemoveObserver(this);
    manager->DelController(controller); // deletes this record
}

CControllerManager& CControllerManager::Instance()
{
    // The log is created first so that it outlives the manager, whose clearing at exit still logs.
    CLog::Instance();
    static CControllerManager manager;
    return manager;
}

bool CControllerManager::AddController(CController* controller, CSubject* owner)
{
    if (!controller)
    {
        CLog::Instance().Error("CControllerManager::AddController - no controller given");
        return false;
    }
    if (by_pointer.count(controller))
    {
        // A second record would delete the controller twice.
        CLog::Instance().Error("CControllerManager::AddController - %s is already registered",
                               controller->GetName().c_str());
        return false;
    }
    CONTROLLER* record = new CONTROLLER;
    record->manager = this;
    record->owner = owner;
    if (owner)
        owner->AddObserver(record);
    record->controller = controller;
    records.push_back(record);
    by_pointer.emplace(controller, record);
    by_name.emplace(controller->GetName(), record); // a taken name keeps its first controller
    return true;
}

CController* CControllerManager::GetController(const std::string& name) const
{
    const auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second->controller;
}

CController* CControllerManager::GetControllerAt(int i) const
{
    if (i < 0 || i >= static_cast<int>(records.size()))
        return nullptr;
    return records[static_cast<size_t>(i)]->controller;
}

void CControllerManager::Destroy(std::vector<CONTROLLER*>::iterator it)
{
    CONTROLLER* record = *it;
    CController* controller = record->controller;
    // Unlinked before anything is deleted: the controller's destructor may notify observers that
    // call back into the manager.
    records.erase(it);
    by_pointer.erase(controller);
    const auto named = by_name.find(controller->GetName());
    if (named != by_name.end() && named->second == record)
        by_name.erase(named);
    if (record->owner)
        record->owner->RemoveObserver(record);
    delete controller;
    delete record;
}

void CControllerManager::DelController(CController* controller)
{
    const auto found = by_pointer.find(controller);
    if (found == by_pointer.end())
        return;
    const auto it = std::find(records.begin(), records.end(), found->second);
    CLog::Instance().Info("CControllerManager::DelController - %s", controller->GetName().c_str());
    Destroy(it);
}

void CControllerManager::DelController(std::string name)
{
    const auto found = by_name.find(name);
    if (found == by_name.end())
        return;
    Destroy(std::find(records.begin(), records.end(), found->second));
    CLog::Instance().Info("CControllerManager::DelController - %s", name.c_str());
}

void CControllerManager::Update(float dt)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        CController* controller = records[i]->controller;
        if (!controller->IsPassive())
            controller->Update(dt);
    }
    if (window)
    {
        window->ClearRows();
        for (const CONTROLLER* record : records)
            window->AddRow(*record->controller);
    }
}

void CControllerManager::Clear()
{
    // One record at a time, in registration order, each unlinked before it is deleted: a destructor
    // that deletes or registers other controllers finds the manager in a consistent state.
    while (!records.empty())
        Destroy(records.begin());
}

void CControllerManager::ToggleWindow(HWND parent, HINSTANCE instance)
{
    if (listWindow && listWindow->Toggle(parent, instance))
        window = listWindow;
}
