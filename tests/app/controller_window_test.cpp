// CControllerWindow and the manager's ToggleWindow: nothing is listed before the first toggle; the
// toggles create/show, hide and show; every Update refills the rows in every state; the cells of a
// row (type word, Y/N, state words, four decimals) and the name-length limit. The rows are read back
// from the platform's list, which needs no display.
#include "anim/controller_manager.h"
#include "app/controller_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A controller whose state, passive flag and clock the test sets; Update only counts.
class CRowProbe : public CController
{
public:
    // With only a name given, the probe is active, not passive and at time zero, which gives the
    // cells "N", "ACTIVE" and "0.0000".
    CRowProbe(const std::string& aName, int aState = ACTIVE, bool aPassive = false, float time = 0.0f)
        : CController(aName)
    {
        // The body writes through clock, so the base constructor must already have set it up.
        clock->state = aState;
        passive = aPassive;
        clock->local_time = time;
    }
    // The step is ignored and the clock left alone, so updates tells exactly how often the probe
    // was advanced.
    void Update(float /*dt*/) override { ++updates; }
    const char* GetTypeName() const override { return typeName; }
    void SetTime(float time) { clock->local_time = time; }

    int updates = 0;
    // Public and writable so that a test can put null here and see how a row copes with a missing
    // type word.
    const char* typeName = "CRowProbe";
};

// A failed read returns "<no cell>", which keeps a missing cell distinct from one that exists but
// is empty. The buffer is well above the 128-character limit on listed names.
std::string Cell(HLISTVIEW list, int item, int subItem)
{
    char buffer[512];
    if (!ListView_GetItemText(list, item, subItem, buffer, sizeof buffer))
        return "<no cell>";
    return buffer;
}

// Collects column 0 from top to bottom, so one comparison checks the row count, the order and the
// names together.
std::vector<std::string> Names(HLISTVIEW list)
{
    std::vector<std::string> names;
    for (int i = 0; i < ListView_GetItemCount(list); ++i)
        names.push_back(Cell(list, i, 0));
    return names;
}

class ControllerWindowTest : public ::testing::Test
{
protected:
    // The fixture never deletes the probe; it is handed to the manager, and no test uses the
    // returned pointer after DelController or Clear.
    CRowProbe* Add(const std::string& name, int state = CController::ACTIVE, bool passive = false,
                   float time = 0.0f)
    {
        auto* probe = new CRowProbe(name, state, passive, time);
        manager.AddController(probe, &owner);
        return probe;
    }
    // Asked for anew at each use because the handle is null until the first toggle creates the
    // window.
    HLISTVIEW List() const { return listWindow.GetList(); }

    // The window has to be installed before ToggleWindow is called. Installing it creates nothing:
    // GetWindow still returns null until the first toggle.
    void SetUp() override { manager.SetListWindow(&listWindow); }

    // Members are destroyed in reverse order, so the manager goes first, while the window, the
    // owner and the folder for its log still exist.
    TempDir dir; // the manager logs deletions into log.txt
    CSubject owner;
    CControllerWindow listWindow; // the shell installs the program's window the same way
    CControllerManager manager;
};
} // namespace

TEST_F(ControllerWindowTest, NothingIsListedBeforeTheFirstToggle)
{
    Add("a");
    Add("b");
    for (int frame = 0; frame < 3; ++frame)
        manager.Update(0.1f);
    // Null even though SetUp has already installed the window, so GetWindow reports it only from
    // the first toggle on.
    EXPECT_EQ(manager.GetWindow(), nullptr);
    EXPECT_FALSE(listWindow.Exists());
    EXPECT_EQ(List(), nullptr);

    manager.ToggleWindow(nullptr, nullptr);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(manager.GetWindow(), &listWindow);
    // Nothing was kept from the frames before: the list starts empty and fills at the next Update.
    EXPECT_EQ(ListView_GetItemCount(List()), 0);
    manager.Update(0.1f);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ControllerWindowTest, FirstToggleCreatesTheFiveColumnsShown)
{
    manager.ToggleWindow(nullptr, nullptr);
    HLISTVIEW list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(listWindow.IsVisible());
    const char* const expected[] = {"Name", "Type", "Passive", "Curr state", "Local time"};
    // The count is asserted before the loop because the loop bound and the expected array both
    // rely on exactly five columns.
    ASSERT_EQ(ListView_GetColumnCount(list), 5);
    for (int c = 0; c < 5; ++c)
    {
        char text[64];
        ASSERT_TRUE(ListView_GetColumnText(list, c, text, sizeof text));
        EXPECT_STREQ(text, expected[c]);
        EXPECT_EQ(ListView_GetColumnWidth(list, c), 100);
    }
}

TEST_F(ControllerWindowTest, ThreeTogglesShowHideShowAndEveryStateRefreshesTheRows)
{
    CRowProbe* probe = Add("clock");
    // Indexed by toggle: the first creates and shows, the second hides, the third shows the same
    // window again.
    const bool expectedVisible[] = {true, false, true};
    for (int toggle = 0; toggle < 3; ++toggle)
    {
        manager.ToggleWindow(nullptr, nullptr);
        EXPECT_EQ(listWindow.IsVisible(), expectedVisible[toggle]) << "toggle " << toggle;
        for (int frame = 0; frame < 2; ++frame)
        {
            // Each pass gets its own time, 0.5, 1.5, 10.5, 11.5, 20.5 and 21.5, so a row left over
            // from an earlier frame cannot match. Halves are exact in a float, so no rounding
            // enters the text.
            const float time = static_cast<float>(toggle * 10 + frame) + 0.5f;
            probe->SetTime(time);
            manager.Update(0.0f);
            // A count that stays at one shows that Update replaces the row instead of appending
            // another, also while the window is hidden.
            ASSERT_EQ(ListView_GetItemCount(List()), 1) << "toggle " << toggle << " frame " << frame;
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", static_cast<double>(time));
            EXPECT_EQ(Cell(List(), 0, 4), text) << "toggle " << toggle << " frame " << frame;
        }
    }
    // Three toggles times two frames: hiding the window does not stop the controllers from being
    // advanced.
    EXPECT_EQ(probe->updates, 6);
}

TEST_F(ControllerWindowTest, RowCellsFollowTheController)
{
    struct Case
    {
        int state;
        bool passive;
        float time;
        const char* stateWord;
        const char* passiveWord;
        const char* timeText;
    };
    // FINISHED is a named state but still shows "ERR", just like the unknown values 0, -1 and 6.
    // The times test rounding to four decimals: 0.00004 becomes "0.0000", 123.45678 becomes
    // "123.4568" and a third becomes "0.3333".
    const Case cases[] = {
        {CController::SLEEPING, false, 0.0f, "SLEEPING", "N", "0.0000"},
        {CController::ACTIVE, true, 2.5f, "ACTIVE", "Y", "2.5000"},
        {CController::WAITING, false, -1.25f, "WAITING", "N", "-1.2500"},
        {CController::FINISHED, true, 0.00004f, "ERR", "Y", "0.0000"},
        {0, false, 123.45678f, "ERR", "N", "123.4568"},
        {-1, false, 1.0e6f, "ERR", "N", "1000000.0000"},
        {6, false, 1.0f / 3.0f, "ERR", "N", "0.3333"},
    };
    // Controllers are added in table order, which is what lets row i be compared with case i
    // below.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        Add("c" + std::to_string(i), cases[i].state, cases[i].passive, cases[i].time);
    manager.ToggleWindow(nullptr, nullptr);
    manager.Update(0.0f);
    ASSERT_EQ(ListView_GetItemCount(List()), static_cast<int>(sizeof cases / sizeof cases[0]));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        const int row = static_cast<int>(i);
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(Cell(List(), row, 0), "c" + std::to_string(i));
        EXPECT_EQ(Cell(List(), row, 1), "CRowProbe");
        EXPECT_EQ(Cell(List(), row, 2), cases[i].passiveWord);
        EXPECT_EQ(Cell(List(), row, 3), cases[i].stateWord);
        EXPECT_EQ(Cell(List(), row, 4), cases[i].timeText);
    }
}

TEST_F(ControllerWindowTest, NamesOverOneHundredTwentyEightCharactersAreLeftOut)
{
    // The two lengths sit on either side of the limit: 128 characters are still listed, 129 drop
    // the whole row rather than shorten the name.
    Add(std::string(128, 'a'));
    Add(std::string(129, 'b'));
    Add("after");
    Add(std::string(1000, 'c'));
    manager.ToggleWindow(nullptr, nullptr);
    manager.Update(0.0f);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{std::string(128, 'a'), "after"}));
    // The rows stay in step: the row after a left-out one holds its own controller's cells.
    EXPECT_EQ(Cell(List(), 1, 3), "ACTIVE");
}

TEST_F(ControllerWindowTest, RowsAreRebuiltInRegistrationOrderEveryFrame)
{
    Add("first");
    CRowProbe* middle = Add("middle");
    Add("last");
    manager.ToggleWindow(nullptr, nullptr);
    // Three frames must still give three names; without clearing before each refill there would be
    // nine.
    for (int frame = 0; frame < 3; ++frame)
        manager.Update(0.0f);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"first", "middle", "last"}));

    // Removing the middle entry moves "last" up to row 1, and the new controller goes to the end
    // instead of filling the gap.
    manager.DelController(middle);
    Add("new");
    manager.Update(0.0f);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"first", "last", "new"}));

    manager.Clear();
    // The list is checked after another Update, the step that rebuilds the rows, here from an
    // empty manager.
    manager.Update(0.0f);
    EXPECT_EQ(ListView_GetItemCount(List()), 0);
}

TEST_F(ControllerWindowTest, PassiveControllersAreListedButNotAdvanced)
{
    // The time is not zero, so the cell shows that the row reads the clock of a passive controller
    // too. Had the 0.1 step been applied, the cell would read "0.8500".
    CRowProbe* passive = Add("track", CController::ACTIVE, true, 0.75f);
    manager.ToggleWindow(nullptr, nullptr);
    manager.Update(0.1f);
    EXPECT_EQ(passive->updates, 0);
    EXPECT_EQ(Cell(List(), 0, 2), "Y");
    EXPECT_EQ(Cell(List(), 0, 4), "0.7500");
}

TEST(ControllerWindow, RowCallsBeforeTheWindowExistsDoNothing)
{
    CControllerWindow window;
    CRowProbe probe("p");
    // Neither call may create the window as a side effect; only Toggle does that, as the null list
    // below confirms.
    window.ClearRows();
    window.AddRow(probe);
    EXPECT_FALSE(window.Exists());
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.GetList(), nullptr);
}

TEST(ControllerWindow, MissingTypeWordGivesAnEmptyCell)
{
    CControllerWindow window;
    // Rows can only be added once the window exists, so a failed creation ends the test here.
    ASSERT_TRUE(window.Toggle(nullptr, nullptr));
    CRowProbe probe("p");
    probe.typeName = nullptr;
    // The null type word must not cut the row short: the state cell two columns further on is
    // still filled.
    window.AddRow(probe);
    EXPECT_EQ(Cell(window.GetList(), 0, 1), "");
    EXPECT_EQ(Cell(window.GetList(), 0, 3), "ACTIVE");
}

TEST(ControllerWindow, StateWords)
{
    // The values 2, 4, 9 and 11 lie next to the three known states, so matching by range instead
    // of by exact value would fail. The function is static and needs no window.
    const struct
    {
        int state;
        const char* word;
    } cases[] = {{1, "SLEEPING"}, {5, "ACTIVE"}, {10, "WAITING"}, {15, "ERR"}, {0, "ERR"},
                 {2, "ERR"},      {4, "ERR"},    {9, "ERR"},      {11, "ERR"}, {-5, "ERR"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CControllerWindow::StateWord(c.state), c.word) << c.state;
}
