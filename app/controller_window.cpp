// The controller manager's list window: opening, hiding and showing it, and its rows.
#include "app/controller_window.h"

#include "anim/controller.h"

#include <cstdio>

namespace
{
// Shows controllers as rows of a single list window that is created on the first Toggle and
// afterwards only hidden or shown. Toggle also stores the list handle, which ClearRows and AddRow
// test, so both do nothing until the window has been opened once. Rows are snapshots: fresh values
// appear only after ClearRows and a new AddRow for each controller.
const char* const kCaption = "Controller Manager";
const char* const kPageTitle = "Controllers";
// The order must match the sub-item numbers 1 to 4 that AddRow writes; the name is the item
// itself, column 0.
const char* const kColumns[CControllerWindow::kColumnCount] = {"Name", "Type", "Passive", "Curr state",
                                                               "Local time"};
const int kItemTextMax = 256;
} // namespace

CControllerWindow& CControllerWindow::Instance()
{
    static CControllerWindow window;
    return window;
}

CControllerWindow::~CControllerWindow()
{
    if (window)
        DestroyListWindow(window);
}

bool CControllerWindow::Toggle(HWND parent, HINSTANCE /*instance*/)
{
    if (window)
    {
        ShowListWindow(window, IsListWindowVisible(window) ? SW_HIDE : SW_SHOW);
        return true;
    }
    // A failed creation leaves window null, so the next Toggle tries again.
    window = CreateListWindow(parent, kCaption, kPageTitle);
    if (!window)
        return false;
    list = GetListView(window);
    for (int i = 0; i < kColumnCount; ++i)
    {
        LVCOLUMN column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumnWidth;
        column.pszText = kColumns[i];
        column.iSubItem = i;
        ListView_InsertColumn(list, i, &column);
    }
    return true;
}

bool CControllerWindow::IsVisible() const
{
    return window && IsListWindowVisible(window);
}

void CControllerWindow::ClearRows()
{
    if (list)
        ListView_DeleteAllItems(list);
}

void CControllerWindow::AddRow(const CController& controller)
{
    if (!list)
        return;
    // The current row count is the index just past the last row, so the new row is appended.
    const int index = ListView_GetItemCount(list);
    // A controller with too long a name gets no row at all, rather than a shortened name.
    if (controller.GetName().size() > kMaxNameLength)
        return;
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = controller.GetName().c_str();
    item.cchTextMax = kItemTextMax;
    // The other columns are written by index, so any other result, such as -1 on failure, stops
    // here before they could land in a wrong row.
    if (ListView_InsertItem(list, &item) != index)
        return;
    const char* type = controller.GetTypeName();
    ListView_SetItemText(list, index, 1, type ? type : "");
    ListView_SetItemText(list, index, 2, controller.IsPassive() ? "Y" : "N");
    ListView_SetItemText(list, index, 3, StateWord(controller.GetState()));
    char time[64]; // "%.4f" of the largest float takes 44 characters
    // A local time of 1.5 is shown as 1.5000.
    std::snprintf(time, sizeof time, "%.4f", static_cast<double>(controller.GetLocalTime()));
    ListView_SetItemText(list, index, 4, time);
}

const char* CControllerWindow::StateWord(int state)
{
    switch (state)
    {
    case CController::SLEEPING:
        return "SLEEPING";
    case CController::ACTIVE:
        return "ACTIVE";
    case CController::WAITING:
        return "WAITING";
    default:
        return "ERR";
    }
}
