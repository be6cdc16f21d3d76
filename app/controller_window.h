// CControllerWindow: the controller manager's list window - panel "Controller Manager", page
// "Controllers", one row per registered controller. The shell installs the program's one window
// (Instance) into the manager at start-up; talks to the platform layer's list window only, no SDL
// or ImGui.
#pragma once

#include "anim/controller_list_view.h"
#include "platform/list_window.h"

#include <cstddef>

class CController;

class CControllerWindow final : public IControllerListView
{
public:
    static const int kColumnCount = 5;
    static const int kColumnWidth = 100;           // pixels
    static const std::size_t kMaxNameLength = 128; // a controller with a longer name gets no row

    // The program's list window, created on first use and destroyed at process exit.
    static CControllerWindow& Instance();

    CControllerWindow() = default;
    // Destroys the platform window when there is one.
    ~CControllerWindow();
    CControllerWindow(const CControllerWindow&) = delete; // owns the platform window
    CControllerWindow& operator=(const CControllerWindow&) = delete;

    // First call: creates the window over parent with its five columns, shown. Later calls: hides it
    // when shown, shows it when hidden. instance is the program's module (the layer needs none).
    // False when the window could not be created; it then stays uncreated.
    bool Toggle(HWND parent, HINSTANCE instance) override;
    bool Exists() const { return window != nullptr; }
    bool IsVisible() const;
    // The report list; null before the first Toggle.
    HLISTVIEW GetList() const { return list; }

    // Deletes every row; nothing before the window exists.
    void ClearRows() override;
    // Appends the controller's row at the end: name; GetTypeName; "Y" when passive, else "N"; the
    // state word; the local time as "%.4f". Nothing for a name over kMaxNameLength characters or
    // before the window exists.
    void AddRow(const CController& controller) override;

    // "SLEEPING", "ACTIVE", "WAITING", or "ERR" for any other value (FINISHED included).
    static const char* StateWord(int state);

private:
    HLISTWINDOW window = nullptr; // owned: made by the first Toggle
    HLISTVIEW list = nullptr;     // not owned: the report list on window's page
};
