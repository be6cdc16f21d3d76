// List windows without the drawing: the registry of live windows, visibility, columns and rows.
// None of this needs a display, so the code above can fill a list in tests without a window.
#include "platform/list_window_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace
{
// Live list windows as an intrusive list; trivially destructible, so a list window destroyed by
// another object's destructor at process exit still finds it intact.
struct Registry
{
    PlatformListWindow* first; // owned, with every window linked after it
    unsigned serial;           // last id given to a window's label
};
static_assert(std::is_trivially_destructible<Registry>::value, "the registry must outlive every caller");

Registry& GetRegistry()
{
    static Registry registry{nullptr, 0};
    return registry;
}

bool IsList(HLISTVIEW list)
{
    if (!list)
        return false;
    for (PlatformListWindow* w = GetRegistry().first; w; w = w->next)
        if (&w->list == list)
            return true;
    return false;
}

void CopyText(const std::string& text, char* buffer, int size)
{
    const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The cell (item, subItem), or null when it does not exist.
std::string* Cell(HLISTVIEW list, int item, int subItem)
{
    if (!IsList(list) || item < 0 || item >= list->count || subItem < 0 ||
        subItem >= static_cast<int>(list->columns.size()))
        return nullptr;
    return &list->rows[static_cast<size_t>(item)].cells[static_cast<size_t>(subItem)];
}
} // namespace

PlatformListWindow* platform::FirstListWindow()
{
    return GetRegistry().first;
}

HLISTWINDOW CreateListWindow(HWND owner, const char* caption, const char* pageTitle)
{
    if (!caption || !pageTitle)
        return nullptr;
    Registry& r = GetRegistry();
    auto* window = new PlatformListWindow;
    window->owner = owner;
    window->caption = caption;
    window->pageTitle = pageTitle;
    // ImGui keys a window by its label: the part after "##" keeps equal captions apart.
    window->label = window->caption + "##list" + std::to_string(++r.serial);
    PlatformListWindow** tail = &r.first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = window;
    return window;
}

bool DestroyListWindow(HLISTWINDOW window)
{
    Registry& r = GetRegistry();
    for (PlatformListWindow** link = &r.first; *link; link = &(*link)->next)
    {
        if (*link != window)
            continue;
        *link = window->next;
        delete window;
        return true;
    }
    return false;
}

bool IsListWindow(HLISTWINDOW window)
{
    if (!window)
        return false;
    for (PlatformListWindow* w = GetRegistry().first; w; w = w->next)
        if (w == window)
            return true;
    return false;
}

bool ShowListWindow(HLISTWINDOW window, int command)
{
    if (!IsListWindow(window))
        return false;
    const bool was = window->visible;
    window->visible = command != SW_HIDE && command != SW_MINIMIZE;
    return was;
}

bool IsListWindowVisible(HLISTWINDOW window)
{
    return IsListWindow(window) && window->visible;
}

HLISTVIEW GetListView(HLISTWINDOW window)
{
    return IsListWindow(window) ? &window->list : nullptr;
}

int ListView_InsertColumn(HLISTVIEW list, int index, const LVCOLUMN* column)
{
    if (!IsList(list) || !column)
        return -1;
    const int columns = static_cast<int>(list->columns.size());
    index = std::clamp(index, 0, columns);
    PlatformListView::COLUMN c;
    if ((column->mask & LVCF_TEXT) && column->pszText)
        c.text = column->pszText;
    if (column->mask & LVCF_WIDTH)
        c.width = std::max(column->cx, 0);
    list->columns.insert(list->columns.begin() + index, std::move(c));
    // Spare rows too, so every row always has one cell per column.
    for (PlatformListView::ROW& row : list->rows)
        row.cells.insert(row.cells.begin() + index, std::string());
    return index;
}

int ListView_GetColumnCount(HLISTVIEW list)
{
    return IsList(list) ? static_cast<int>(list->columns.size()) : 0;
}

int ListView_GetColumnWidth(HLISTVIEW list, int column)
{
    if (!IsList(list) || column < 0 || column >= static_cast<int>(list->columns.size()))
        return 0;
    return list->columns[static_cast<size_t>(column)].width;
}

bool ListView_GetColumnText(HLISTVIEW list, int column, char* buffer, int size)
{
    if (!IsList(list) || column < 0 || column >= static_cast<int>(list->columns.size()) || !buffer ||
        size <= 0)
        return false;
    CopyText(list->columns[static_cast<size_t>(column)].text, buffer, size);
    return true;
}

int ListView_InsertItem(HLISTVIEW list, const LVITEM* item)
{
    if (!IsList(list) || !item || list->columns.empty())
        return -1;
    const int index = std::clamp(item->iItem, 0, list->count);
    if (list->count == static_cast<int>(list->rows.size()))
        list->rows.push_back(PlatformListView::ROW{std::vector<std::string>(list->columns.size())});
    // The first spare row becomes the new item: its cells are emptied (keeping their buffers) and it
    // is rotated into place.
    auto spare = list->rows.begin() + list->count;
    for (std::string& cell : spare->cells)
        cell.clear();
    std::rotate(list->rows.begin() + index, spare, spare + 1);
    ++list->count;
    if ((item->mask & LVIF_TEXT) && item->pszText)
        list->rows[static_cast<size_t>(index)].cells[0] = item->pszText;
    return index;
}

bool ListView_SetItem(HLISTVIEW list, const LVITEM* item)
{
    if (!item)
        return false;
    std::string* cell = Cell(list, item->iItem, item->iSubItem);
    if (!cell)
        return false;
    if (item->mask & LVIF_TEXT)
        *cell = item->pszText ? item->pszText : "";
    return true;
}

bool ListView_SetItemText(HLISTVIEW list, int item, int subItem, const char* text)
{
    LVITEM record{};
    record.mask = LVIF_TEXT;
    record.iItem = item;
    record.iSubItem = subItem;
    record.pszText = text;
    return ListView_SetItem(list, &record);
}

bool ListView_GetItemText(HLISTVIEW list, int item, int subItem, char* buffer, int size)
{
    const std::string* cell = Cell(list, item, subItem);
    if (!cell || !buffer || size <= 0)
        return false;
    CopyText(*cell, buffer, size);
    return true;
}

bool ListView_DeleteAllItems(HLISTVIEW list)
{
    if (!IsList(list))
        return false;
    list->count = 0;
    return true;
}

int ListView_GetItemCount(HLISTVIEW list)
{
    return IsList(list) ? list->count : 0;
}
