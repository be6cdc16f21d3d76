// The list window's data side without a display: handles, visibility, columns, inserting items at
// either end and in the middle, cells, text copies into short buffers, clearing and refilling.
#include "platform/list_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A window with columns "A", "B", "C" (widths 10, 20, 30); destroyed with the fixture.
class ListWindowTest : public ::testing::Test
{
protected:
    // Leaves three empty-celled columns and no items. A failed assertion here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        window = CreateListWindow(nullptr, "Caption", "Page");
        ASSERT_NE(window, nullptr);
        list = GetListView(window);
        ASSERT_NE(list, nullptr);
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            LVCOLUMN c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            // The widths differ (10, 20, 30), so a column that ends up in the wrong place also
            // shows in its width.
            c.cx = 10 * (i + 1);
            c.pszText = names[i];
            ASSERT_EQ(ListView_InsertColumn(list, i, &c), i);
        }
    }
    // Destroying a window twice returns false, so a test must not destroy the fixture's own
    // window.
    void TearDown() override { EXPECT_TRUE(DestroyListWindow(window)); }

    // Returns the index the item really got, which differs from the index asked for when the list
    // clamps it. The subitem stays 0, so the text goes into the first column.
    int Insert(int index, const char* text)
    {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = text;
        return ListView_InsertItem(list, &item);
    }
    std::string Text(int item, int subItem) const
    {
        char buffer[256];
        return ListView_GetItemText(list, item, subItem, buffer, sizeof buffer) ? buffer : "<none>";
    }
    // Reads the cells from the first item to the last, so one comparison checks both the number of
    // items and their order.
    std::vector<std::string> Column(int subItem) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < ListView_GetItemCount(list); ++i)
            texts.push_back(Text(i, subItem));
        return texts;
    }

    HLISTWINDOW window = nullptr;
    HLISTVIEW list = nullptr;
};
} // namespace

TEST_F(ListWindowTest, CreatedShownAndTogglesWithShowCommands)
{
    EXPECT_TRUE(IsListWindow(window));
    EXPECT_TRUE(IsListWindowVisible(window));
    // The result is the visibility before the call, not success. Hide, minimize, show and show
    // normal therefore return true, false, false and true.
    EXPECT_TRUE(ShowListWindow(window, SW_HIDE)); // was visible
    EXPECT_FALSE(IsListWindowVisible(window));
    // The window was hidden already, and minimizing must not bring it back.
    EXPECT_FALSE(ShowListWindow(window, SW_MINIMIZE));
    EXPECT_FALSE(IsListWindowVisible(window));
    EXPECT_FALSE(ShowListWindow(window, SW_SHOW));
    EXPECT_TRUE(IsListWindowVisible(window));
    EXPECT_TRUE(ShowListWindow(window, SW_SHOWNORMAL));
    EXPECT_TRUE(IsListWindowVisible(window));
}

TEST_F(ListWindowTest, ColumnsKeepTextAndWidthAndInsertClamps)
{
    LVCOLUMN c{};
    c.mask = LVCF_TEXT; // no width: the default
    c.pszText = "first";
    // -5 is clamped to 0, which moves A, B and C to 1, 2 and 3. With four columns present, 99 is
    // then clamped to 4.
    EXPECT_EQ(ListView_InsertColumn(list, -5, &c), 0);
    c.pszText = "last";
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = -3; // negative widths become 0
    EXPECT_EQ(ListView_InsertColumn(list, 99, &c), 4);
    ASSERT_EQ(ListView_GetColumnCount(list), 5);
    const char* texts[] = {"first", "A", "B", "C", "last"};
    // 100 is the default for the column inserted without LVCF_WIDTH, and the final 0 is the
    // clamped -3.
    const int widths[] = {100, 10, 20, 30, 0};
    for (int i = 0; i < 5; ++i)
    {
        char buffer[16];
        ASSERT_TRUE(ListView_GetColumnText(list, i, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, texts[i]);
        EXPECT_EQ(ListView_GetColumnWidth(list, i), widths[i]);
    }
    char buffer[16];
    EXPECT_FALSE(ListView_GetColumnText(list, 5, buffer, sizeof buffer));
    EXPECT_FALSE(ListView_GetColumnText(list, -1, buffer, sizeof buffer));
    // A missing column reads as width 0, just like the existing column "last". Only the refused
    // text read tells the two apart.
    EXPECT_EQ(ListView_GetColumnWidth(list, 5), 0);
    EXPECT_EQ(ListView_InsertColumn(list, 0, nullptr), -1);
}

TEST_F(ListWindowTest, ItemsInsertAtTheEndTheStartAndTheMiddle)
{
    // The list grows as b, then b d, then a b d, then a b c d. Each insert returns the place the
    // item took at that moment, so "b" reports 0 although it ends at 1.
    EXPECT_EQ(Insert(0, "b"), 0);
    EXPECT_EQ(Insert(99, "d"), 1); // clamped to the count
    EXPECT_EQ(Insert(-1, "a"), 0);
    EXPECT_EQ(Insert(2, "c"), 2);
    EXPECT_EQ(ListView_GetItemCount(list), 4);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A new item's other cells are empty.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(ListWindowTest, CellsAreSetOnlyWhereTheyExist)
{
    Insert(0, "row");
    EXPECT_TRUE(ListView_SetItemText(list, 0, 1, "one"));
    EXPECT_TRUE(ListView_SetItemText(list, 0, 2, "two"));
    EXPECT_TRUE(ListView_SetItemText(list, 0, 0, "renamed"));
    EXPECT_EQ(Text(0, 0), "renamed");
    EXPECT_EQ(Text(0, 1), "one");
    EXPECT_EQ(Text(0, 2), "two");
    // Columns run from 0 to 2 and the only item is 0, so 3 and 1 are the first indexes past the
    // end.
    EXPECT_FALSE(ListView_SetItemText(list, 0, 3, "no column"));
    EXPECT_FALSE(ListView_SetItemText(list, 1, 0, "no item"));
    EXPECT_FALSE(ListView_SetItemText(list, -1, 0, "no item"));
    EXPECT_FALSE(ListView_SetItem(list, nullptr));
    EXPECT_TRUE(ListView_SetItemText(list, 0, 1, nullptr)); // empties the cell
    EXPECT_EQ(Text(0, 1), "");
    // The mask stays 0. The call still succeeds because item 0 and column 2 exist, so true does
    // not mean that a cell changed.
    LVITEM noText{};
    noText.iSubItem = 2;
    noText.pszText = "ignored";
    EXPECT_TRUE(ListView_SetItem(list, &noText)); // without LVIF_TEXT nothing changes
    EXPECT_EQ(Text(0, 2), "two");
}

TEST_F(ListWindowTest, TextCopiesAreCutToTheBufferAndTerminated)
{
    Insert(0, "abcdef");
    // The filler bytes show that the terminator is written by the call: "abc" and its '\0' take
    // all four bytes.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(ListView_GetItemText(list, 0, 0, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    // One byte has room for the terminator alone, which counts as a successful copy. A size of 0
    // has no room even for that and is refused.
    char one[1] = {'x'};
    ASSERT_TRUE(ListView_GetItemText(list, 0, 0, one, 1));
    EXPECT_EQ(one[0], '\0');
    EXPECT_FALSE(ListView_GetItemText(list, 0, 0, buffer, 0));
    EXPECT_FALSE(ListView_GetItemText(list, 0, 0, nullptr, 8));
}

TEST_F(ListWindowTest, DeleteAllItemsKeepsColumnsAndRefillsCleanly)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(ListView_DeleteAllItems(list));
        EXPECT_EQ(ListView_GetItemCount(list), 0);
        // The frames hold 3, 2 and 1 rows, so each later frame has an index that was filled the
        // frame before and must now be gone.
        const int rows = 3 - frame; // shorter every frame: no stale rows may show
        for (int i = 0; i < rows; ++i)
        {
            const std::string name = "f" + std::to_string(frame) + "r" + std::to_string(i);
            ASSERT_EQ(Insert(i, name.c_str()), i);
            // Only the first frame fills column 1. If "old" shows up later, it was left behind by
            // a row of that frame.
            if (frame == 0)
                ListView_SetItemText(list, i, 1, "old");
        }
        ASSERT_EQ(ListView_GetItemCount(list), rows);
        for (int i = 0; i < rows; ++i)
        {
            EXPECT_EQ(Text(i, 0), "f" + std::to_string(frame) + "r" + std::to_string(i));
            EXPECT_EQ(Text(i, 1), frame == 0 ? "old" : ""); // a reused row starts empty
        }
        // One past the last row. In frame 1 this is index 2, which held "f0r2" before the
        // clearing.
        EXPECT_EQ(Text(rows, 0), "<none>");
    }
    EXPECT_EQ(ListView_GetColumnCount(list), 3);
}

TEST_F(ListWindowTest, ColumnsInsertedLaterGiveEveryRowAnEmptyCell)
{
    Insert(0, "x");
    ListView_SetItemText(list, 0, 1, "b");
    LVCOLUMN c{};
    c.mask = LVCF_TEXT;
    c.pszText = "new";
    // Inserting at 1 must shift the cells along with the columns, so "b" moves from 1 to 2 and the
    // new column's cell is empty.
    ASSERT_EQ(ListView_InsertColumn(list, 1, &c), 1);
    EXPECT_EQ(Text(0, 0), "x");
    EXPECT_EQ(Text(0, 1), "");
    EXPECT_EQ(Text(0, 2), "b");
}

// With no column there is no cell to hold the text, so the insert is refused and the count stays
// 0.
TEST(ListWindow, ItemsNeedAColumn)
{
    HLISTWINDOW window = CreateListWindow(nullptr, "c", "p");
    ASSERT_NE(window, nullptr);
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.pszText = "x";
    EXPECT_EQ(ListView_InsertItem(GetListView(window), &item), -1);
    EXPECT_EQ(ListView_GetItemCount(GetListView(window)), 0);
    DestroyListWindow(window);
}

TEST(ListWindow, UnknownAndDestroyedHandlesAreRefused)
{
    EXPECT_EQ(CreateListWindow(nullptr, nullptr, "p"), nullptr);
    EXPECT_EQ(CreateListWindow(nullptr, "c", nullptr), nullptr);
    HLISTWINDOW window = CreateListWindow(nullptr, "c", "p");
    HLISTWINDOW other = CreateListWindow(nullptr, "c", "p"); // equal captions are separate windows
    ASSERT_NE(window, nullptr);
    ASSERT_NE(other, nullptr);
    // The list handle is taken while the window lives, so that it can be tried as a stale handle
    // after the destruction.
    HLISTVIEW list = GetListView(window);
    EXPECT_NE(list, GetListView(other));
    EXPECT_TRUE(DestroyListWindow(window));
    EXPECT_FALSE(DestroyListWindow(window));
    EXPECT_FALSE(IsListWindow(window));
    EXPECT_FALSE(IsListWindowVisible(window));
    EXPECT_FALSE(ShowListWindow(window, SW_SHOW));
    EXPECT_EQ(GetListView(window), nullptr);
    LVCOLUMN c{};
    EXPECT_EQ(ListView_InsertColumn(list, 0, &c), -1);
    // Counts report 0 for a stale or null list, the same as for an empty one, while changing calls
    // report failure.
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    EXPECT_FALSE(ListView_DeleteAllItems(list));
    EXPECT_FALSE(ListView_DeleteAllItems(nullptr));
    EXPECT_EQ(ListView_GetColumnCount(nullptr), 0);
    EXPECT_TRUE(IsListWindow(other));
    EXPECT_TRUE(DestroyListWindow(other));
    EXPECT_FALSE(IsListWindow(nullptr));
}
