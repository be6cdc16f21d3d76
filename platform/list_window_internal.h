// Internal to platform/: the objects behind the list-window handles, the registry of live list
// windows, and the hooks the rest of the layer calls (event feed, owner and context going away).
// Never included outside platform/.
#pragma once

#include "platform/list_window.h"

#include <string>
#include <vector>

union SDL_Event;

struct PlatformListView
{
    struct COLUMN
    {
        std::string text;
        int width = 100; // pixels
    };
    // One cell per column; cell 0 is the item text.
    struct ROW
    {
        std::vector<std::string> cells;
    };

    std::vector<COLUMN> columns;
    // The first count rows are the items; the rows after them are kept with their text buffers so
    // that a list refilled every frame allocates nothing once it has been as long.
    std::vector<ROW> rows;
    int count = 0;
};

struct PlatformListWindow
{
    HWND owner = nullptr;   // not owned: the window it is drawn over; null: any window
    bool ownerGone = false; // the owner was destroyed: never drawn again
    bool visible = true;
    std::string caption;
    std::string pageTitle;
    std::string label; // the caption plus a unique ImGui id suffix
    PlatformListView list;
    PlatformListWindow* next = nullptr; // not owned: the next live list window
};

namespace platform
{
// The first live list window, in creation order; follow next for the rest.
PlatformListWindow* FirstListWindow();

// Feeds one SDL event to the list windows' ImGui context when there is one (mouse wheel scrolling,
// clicks on the panel). Called for every event the message queue translates.
void ListWindowEvent(const SDL_Event& event);
// A window is going away: its list windows are never drawn again, and the ImGui context set up for
// it is released first (its GPU objects with it, while the window can still take the context).
void ListWindowOwnerGone(HWND window);
// A GL context is about to be deleted: the ImGui context whose GPU objects live in it is released.
void ListWindowContextGone(HGLRC context);
} // namespace platform
