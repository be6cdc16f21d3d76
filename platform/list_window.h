// List windows of the platform layer (a modeless one-page property sheet with a report list view):
// a captioned panel drawn with Dear ImGui over its owner window just before the buffer swap. Used by
// the controller manager's list window; filling needs no display, drawing the owner's GL context.
#pragma once

#include "platform/win_types.h"

// ---- handles (opaque objects owned by the layer) -----------------------------------------------
struct PlatformListWindow;
struct PlatformListView;
using HLISTWINDOW = PlatformListWindow*; // the panel (the property sheet)
using HLISTVIEW = PlatformListView*;     // the report list on its page

// ---- records ------------------------------------------------------------------------------------
// A column: mask says which of fmt, cx, pszText count (LVCF_*); the rest is ignored.
struct LVCOLUMN
{
    UINT mask;
    int fmt;             // LVCFMT_LEFT (the only alignment drawn)
    int cx;              // width in pixels
    const char* pszText; // not owned: the header text, copied
    int cchTextMax;      // ignored when setting
    int iSubItem;        // ignored: a column's sub-item is its index
};

// An item (row) or one of its sub-items: mask says which fields count (LVIF_TEXT).
struct LVITEM
{
    UINT mask;
    int iItem;           // row index
    int iSubItem;        // 0: the item text (first column); n: the text in column n
    UINT state;          // ignored
    UINT stateMask;      // ignored
    const char* pszText; // not owned: copied
    int cchTextMax;      // ignored when setting
};

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr UINT LVIF_TEXT = 0x0001;

// ---- list windows -------------------------------------------------------------------------------
// A list window over owner (null: over every window that presents), with the caption and one page
// titled pageTitle holding an empty list without columns; shown at once. Null when a text is null.
HLISTWINDOW CreateListWindow(HWND owner, const char* caption, const char* pageTitle);
// Destroys the window and its list; both handles are invalid afterwards. False for an unknown handle.
bool DestroyListWindow(HLISTWINDOW window);
bool IsListWindow(HLISTWINDOW window);
// SW_HIDE and SW_MINIMIZE hide, every other command shows; returns whether it was visible before.
bool ShowListWindow(HLISTWINDOW window, int command);
bool IsListWindowVisible(HLISTWINDOW window);
// The report list on the window's page; null for an unknown window.
HLISTVIEW GetListView(HLISTWINDOW window);

// Draws every shown list window of owner (and every ownerless one) into the back buffer of the
// current OpenGL context, which must be current on owner; the GL state it finds is put back. The
// Dear ImGui context is made for owner and that GL context on first use. SwapBuffers calls this just
// before presenting; a caller that reads the frame back first calls it itself. True when it drew.
bool DrawListWindows(HWND owner);

// ---- list-view calls (in the manner of the common-controls macros) ------------------------------
// Inserts a column at index (clamped to [0, column count]); rows get an empty cell there. A column
// without LVCF_WIDTH is 100 pixels wide, without LVCF_TEXT untitled. Returns its index, -1 on failure.
int ListView_InsertColumn(HLISTVIEW list, int index, const LVCOLUMN* column);
int ListView_GetColumnCount(HLISTVIEW list);
// Width in pixels of a column; 0 out of range.
int ListView_GetColumnWidth(HLISTVIEW list, int column);
// Copies a column's header text into buffer (size bytes, always terminated); false out of range.
bool ListView_GetColumnText(HLISTVIEW list, int column, char* buffer, int size);

// Inserts an item at item->iItem (clamped to [0, item count]) with the item text when LVIF_TEXT is
// set, its other cells empty. Needs at least one column. Returns the new index, -1 on failure.
int ListView_InsertItem(HLISTVIEW list, const LVITEM* item);
// Sets the text of cell (iItem, iSubItem) when LVIF_TEXT is set; false when the cell does not exist.
bool ListView_SetItem(HLISTVIEW list, const LVITEM* item);
bool ListView_SetItemText(HLISTVIEW list, int item, int subItem, const char* text);
// Copies a cell's text into buffer (size bytes, always terminated); false when the cell does not exist.
bool ListView_GetItemText(HLISTVIEW list, int item, int subItem, char* buffer, int size);
// Deletes every item; the columns stay. Keeps the rows' text buffers, so refilling the list with rows
// of the same lengths allocates nothing.
bool ListView_DeleteAllItems(HLISTVIEW list);
// Number of items; 0 for an unknown list.
int ListView_GetItemCount(HLISTVIEW list);
