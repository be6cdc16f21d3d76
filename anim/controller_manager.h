// CControllerManager: the one registry that owns every registered controller, advances the
// non-passive ones once per frame, finds them by name and deletes them, alone or with their owner
// (when the owner's observer list is notified). The scene registers its controllers here.
#pragma once

#include "anim/controller.h"
#include "anim/controller_list_view.h"
#include "anim/observer.h"

#include <map>
#include <string>
#include <vector>

class CControllerManager
{
public:
    // The manager's record of one registered controller; it observes the owner's list.
    struct CONTROLLER final : public CObserver
    {
        // Removes the record from the owner's list, then deletes the controller and the record
        // itself through the manager: nothing of the record may be touched afterwards.
        void Notify() override;

        CController* controller = nullptr;     // owned by the manager
        CSubject* owner = nullptr;             // not owned
        CControllerManager* manager = nullptr; // not owned: the manager holding the record
    };

    // The program's manager, created on first use and cleared at process exit.
    static CControllerManager& Instance();

    // Tests and benchmarks may own a manager of their own; the program uses Instance().
    CControllerManager() = default;
    ~CControllerManager() { Clear(); }
    CControllerManager(const CControllerManager&) = delete; // owns the controllers
    CControllerManager& operator=(const CControllerManager&) = delete;

    // Registers the controller (the manager owns it from now on) and ties it to the owner's list,
    // so that the owner's NotifyObservers deletes it. A null controller is refused (false and a log
    // line); a null owner leaves the controller to DelController and Clear.
    bool AddController(CController* controller, CSubject* owner);
    // The first controller registered under the name, or null.
    CController* GetController(const std::string& name) const;
    // Deletes a registered controller and its record; an unknown pointer is ignored. Logs before
    // deleting.
    void DelController(CController* controller);
    // Deletes the first controller registered under the name; an unknown name is ignored. Logs after
    // deleting, with the name as given.
    void DelController(std::string name);
    // Advances every non-passive controller by dt seconds in registration order (the count is read
    // again at every step, so controllers may be added or deleted meanwhile); then refreshes the list
    // window when there is one. Called once per frame, after the drawing.
    void Update(float dt);
    // Deletes every controller and record. Nothing is logged by the manager itself.
    void Clear();

    // Number of registered controllers.
    int GetControllerCount() const { return static_cast<int>(records.size()); }
    // The i-th registered controller in update order, or null out of range.
    CController* GetControllerAt(int i) const;

    // Installs the list that receives one row per controller every Update (null stops the refresh).
    void SetWindow(IControllerListView* view) { window = view; }
    IControllerListView* GetWindow() const { return window; }

    // Installs the list window that ToggleWindow opens (not owned; null: ToggleWindow does
    // nothing). The program's shell installs the platform's list window at start-up.
    void SetListWindow(IControllerListView* view) { listWindow = view; }
    IControllerListView* GetListWindow() const { return listWindow; }
    // Creates and shows the installed list window over parent on the first call (instance: the
    // program's module), then hides and shows it in turn; from then on every Update refreshes its
    // rows, shown or hidden.
    void ToggleWindow(HWND parent, HINSTANCE instance);

private:
    // Unlinks the record from the owner's list and from the three look-ups, deletes the controller
    // and the record.
    void Destroy(std::vector<CONTROLLER*>::iterator it);

    std::vector<CONTROLLER*> records;               // owned, in registration (update) order
    std::map<std::string, CONTROLLER*> by_name;     // not owned: first registration of each name
    std::map<CController*, CONTROLLER*> by_pointer; // not owned
    IControllerListView* window = nullptr;          // not owned: the list window, null until opened
    IControllerListView* listWindow = nullptr;      // not owned: what ToggleWindow opens (installed)
};
