// IControllerListView: where the controller manager sends its rows while the list window exists.
// The manager calls ClearRows and then AddRow once per registered controller every Update, and
// Toggle from its ToggleWindow. The program's shell installs a view backed by the platform's list
// window; the animation layer knows only this interface.
#pragma once

#include "platform/win_types.h"

class CController;

class IControllerListView
{
public:
    // Deletes every row of the list.
    virtual void ClearRows() = 0;
    // Appends the row of one controller (name, type word, passive flag, state, local time).
    virtual void AddRow(const CController& controller) = 0;
    // Creates and shows the view over parent on the first call, then hides and shows it in turn;
    // false when it could not be created. A view without a window of its own is always shown.
    virtual bool Toggle(HWND /*parent*/, HINSTANCE /*instance*/) { return true; }

protected:
    // The manager never deletes the view.
    ~IControllerListView() = default;
};
