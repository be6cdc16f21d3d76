// CControllerManager: registration, look-ups, both deletion forms and their log timing, the update
// pass (passive skipped, count re-read), owner notification, duplicate names, Clear and the list seam.
#include "anim/controller_graph.h"
#include "anim/controller_list_view.h"
#include "anim/controller_manager.h"
#include "anim/curve_graph_linear.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Counts updates and destructions; an optional hook runs inside Update.
class CProbe : public CController
{
public:
    // The counter is optional. When given, it must outlive the probe, since the destructor writes
    // to it.
    CProbe(const std::string& aName, int* aDeaths = nullptr) : CController(aName), deaths(aDeaths) {}
    ~CProbe() override
    {
        if (deaths)
            ++*deaths;
    }
    // The hook runs last, after the count and the clock have changed, so it may add or delete
    // other controllers without upsetting this probe's own numbers.
    void Update(float dt) override
    {
        ++updates;
        clock->local_time += dt;
        if (hook)
            hook();
    }
    int updates = 0;
    int* deaths; // not owned: the test's counter, or null
    std::function<void()> hook;
};

class CRowRecorder : public IControllerListView
{
public:
    // Emptying the rows here means they hold only what the latest pass added, while the clear
    // count keeps growing over all passes.
    void ClearRows() override { rows.clear(), ++clears; }
    void AddRow(const CController& c) override { rows.push_back(c.GetName()); }
    std::vector<std::string> rows;
    int clears = 0;
};
} // namespace

TEST(ControllerManager, InstanceIsOneObject)
{
    TempDir dir;
    EXPECT_EQ(&CControllerManager::Instance(), &CControllerManager::Instance());
}

TEST(ControllerManager, UpdateSkipsPassiveControllers)
{
    // Declared before the manager so that it is destroyed after it: registered controllers are
    // linked to their owner, and the manager's clearing has to unlink them from a live object.
    CSubject owner;
    CControllerManager m;
    auto* active = new CProbe("active");
    auto* passive = new CProbe("passive");
    passive->SetPassive(true);
    ASSERT_TRUE(m.AddController(active, &owner));
    ASSERT_TRUE(m.AddController(passive, &owner));
    m.Update(0.25f);
    m.Update(0.25f);
    EXPECT_EQ(active->updates, 2);
    EXPECT_EQ(passive->updates, 0);
    passive->SetPassive(false);
    m.Update(0.25f);
    EXPECT_EQ(passive->updates, 1);
    EXPECT_FLOAT_EQ(passive->GetLocalTime(), 0.25f);
    EXPECT_EQ(m.GetControllerCount(), 2);
    // Indexes follow the order of registration, passive controllers included, and an index outside
    // the list gives null.
    EXPECT_EQ(m.GetControllerAt(0), active);
    EXPECT_EQ(m.GetControllerAt(1), passive);
    EXPECT_EQ(m.GetControllerAt(2), nullptr);
    EXPECT_EQ(m.GetControllerAt(-1), nullptr);
    // Deletes both controllers through their owner while the manager is still alive, so the local
    // pointers must not be used after this.
    owner.NotifyObservers();
}

TEST(ControllerManager, SleepingGraphControllerCountsFrameTime)
{
    CControllerManager m;
    float out = -1.0f;
    auto* g = new CCurveGraphLinear<float>;
    g->AddKey(0, 1);
    g->AddKey(10, 2);
    auto* c = new CControllerGraph<float>(&out, g, "sleepy");
    c->SetSpeed(2.0f);
    c->SetState(CController::SLEEPING);
    // A null owner is accepted. Nothing then deletes the controller on notification, and it lives
    // until it is deleted by hand or the manager clears.
    m.AddController(c, nullptr);
    for (int i = 0; i < 4; ++i)
        m.Update(0.5f);
    // Four steps of 0.5 give 2 because sleeping ignores the speed of 2. An active controller would
    // have reached 4 and written to the target.
    EXPECT_FLOAT_EQ(c->GetLocalTime(), 2.0f);
    EXPECT_EQ(out, -1.0f);
}

TEST(ControllerManager, OwnerNotificationDeletesItsControllers)
{
    TempDir dir;
    CSubject scene, other;
    CControllerManager m;
    int deaths = 0;
    for (const char* n : {"a", "b", "c"})
        m.AddController(new CProbe(n, &deaths), &scene);
    auto* survivor = new CProbe("d", &deaths);
    m.AddController(survivor, &other);
    // Each registration adds one observer record to its owner. Here scene has three and other has
    // one, so notifying scene must leave the last controller alone.
    EXPECT_EQ(scene.GetObserverCount(), 3);

    scene.NotifyObservers();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(scene.GetObserverCount(), 0);
    EXPECT_EQ(m.GetControllerCount(), 1);
    EXPECT_EQ(m.GetController("a"), nullptr);
    EXPECT_EQ(m.GetController("d"), survivor);
    // The order of the lines shows that the controllers of one owner are deleted in the order they
    // were registered.
    EXPECT_EQ(ReadLogLines(dir), (std::vector<std::string>{"<#> CControllerManager::DelController - a <>",
                                                           "<#> CControllerManager::DelController - b <>",
                                                           "<#> CControllerManager::DelController - c <>"}));
    other.NotifyObservers();
    EXPECT_EQ(deaths, 4);
}

TEST(ControllerManager, UnknownPointerOrNameIsIgnoredSilently)
{
    TempDir dir;
    CControllerManager m;
    // Lives on the stack and was never registered, so the manager must look the pointer up before
    // deleting anything: deleting this object would be undefined behaviour.
    CProbe stranger("stranger");
    m.AddController(new CProbe("known"), nullptr);
    m.DelController(&stranger);
    m.DelController(static_cast<CController*>(nullptr));
    m.DelController(std::string("nobody"));
    EXPECT_EQ(m.GetController("nobody"), nullptr);
    EXPECT_EQ(m.GetControllerCount(), 1);
    EXPECT_EQ(ReadLog(dir), "");
}

TEST(ControllerManager, PointerFormLogsBeforeDeletingNameFormAfter)
{
    TempDir dir;
    CSubject owner;
    CControllerManager m;
    // Rotation targets are used because only that variant logs its own creation and destruction,
    // which makes the moment of deletion visible between the manager's lines.
    vec4 q1, q2;
    m.AddController(new CControllerGraph<vec4>(&q1, nullptr, "rot1"), &owner);
    m.AddController(new CControllerGraph<vec4>(&q2, nullptr, "rot2"), &owner);
    m.DelController(m.GetController("rot1"));
    m.DelController(std::string("rot2"));
    // For rot1 the manager's line comes before the destruction line, for rot2 after it. Both forms
    // also unlink the controller from its owner, so the observer count falls to 0.
    EXPECT_EQ(ReadLogLines(dir), (std::vector<std::string>{
                                     "<#> Creating Controller - rot1 (CControllerGraph) <>",
                                     "<#> Creating Controller - rot2 (CControllerGraph) <>",
                                     "<#> CControllerManager::DelController - rot1 <>",
                                     "<#> Destroying Controller - rot1 (CControllerGraph) <>",
                                     "<#> Destroying Controller - rot2 (CControllerGraph) <>",
                                     "<#> CControllerManager::DelController - rot2 <>",
                                 }));
    EXPECT_EQ(owner.GetObserverCount(), 0);
    EXPECT_EQ(m.GetControllerCount(), 0);
}

TEST(ControllerManager, DuplicateNamesAreUpdatedButOnlyTheFirstIsFound)
{
    TempDir dir;
    CControllerManager m;
    auto* first = new CProbe("a");
    auto* second = new CProbe("a");
    m.AddController(first, nullptr);
    m.AddController(second, nullptr);
    m.Update(0.1f);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(m.GetController("a"), first);
    // Deletes the first of the two. The second stays in the list and is still updated, but the
    // name no longer finds it, so from here on it can be reached only by pointer or index.
    m.DelController(std::string("a"));
    m.Update(0.1f);
    EXPECT_EQ(second->updates, 2);
    EXPECT_EQ(m.GetController("a"), nullptr);
    EXPECT_EQ(m.GetControllerCount(), 1);
}

TEST(ControllerManager, RegressionDeletingTheSecondOfTwoNamesKeepsTheFirstFindable)
{
    TempDir dir;
    CControllerManager m;
    auto* first = new CProbe("a");
    auto* second = new CProbe("a");
    m.AddController(first, nullptr);
    m.AddController(second, nullptr);
    // The name leads to the first controller, so deleting the second by pointer must not remove
    // that entry. Only deleting the first makes the name unknown.
    m.DelController(second);
    EXPECT_EQ(m.GetController("a"), first);
    m.DelController(first);
    EXPECT_EQ(m.GetController("a"), nullptr);
}

TEST(ControllerManager, RefusesNullAndRepeatedRegistration)
{
    TempDir dir;
    CSubject owner; // outlives the manager, whose clearing unlinks the record from it
    CControllerManager m;
    EXPECT_FALSE(m.AddController(nullptr, &owner));
    auto* c = new CProbe("once");
    EXPECT_TRUE(m.AddController(c, &owner));
    EXPECT_FALSE(m.AddController(c, &owner));
    EXPECT_EQ(m.GetControllerCount(), 1);
    // A refused repeat must not leave a second record with the owner, or one notification would
    // try to delete the same controller twice.
    EXPECT_EQ(owner.GetObserverCount(), 1);
    const std::vector<std::string> lines = ReadLogLines(dir);
    // One line per refusal: the first for the null pointer, which has no name to print, the second
    // for the repeat, which names the controller.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("<!> ", 0), 0u);
    EXPECT_NE(lines[1].find("once"), std::string::npos);
}

TEST(ControllerManager, UpdateRereadsTheCountWhileControllersComeAndGo)
{
    TempDir dir;
    CControllerManager m;
    auto* adder = new CProbe("adder");
    auto* victim = new CProbe("victim");
    auto* late = new CProbe("late");
    bool added = false;
    // Runs inside the manager's pass and changes the list being walked. The flag keeps a further
    // pass from registering the same controller again, while deleting a name that is already gone
    // does nothing. The hook leaves its own probe alone, which is still executing.
    adder->hook = [&]
    {
        if (!added)
            m.AddController(late, nullptr);
        added = true;
        m.DelController(std::string("victim"));
    };
    m.AddController(adder, nullptr);
    m.AddController(victim, nullptr);
    // The list goes from adder, victim to adder, victim, late and then to adder, late. When the
    // adder returns, index 1 therefore holds late, and the count read again is 2, so late gets its
    // turn.
    m.Update(1.0f);
    // The victim was deleted before its turn; the controller added meanwhile ran in the same pass.
    EXPECT_EQ(late->updates, 1);
    EXPECT_EQ(m.GetControllerCount(), 2);
    EXPECT_EQ(m.GetController("victim"), nullptr);
}

TEST(ControllerManager, ClearDeletesEverythingAndLogsNothing)
{
    TempDir dir;
    int deaths = 0;
    CSubject owner;
    {
        CControllerManager m;
        for (const char* n : {"x", "y", "z"})
            m.AddController(new CProbe(n, &deaths), &owner);
        m.Clear();
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(m.GetControllerCount(), 0);
        EXPECT_EQ(m.GetController("x"), nullptr);
        // Clearing also removes the records from the owner, so a later notification cannot reach
        // deleted controllers. The manager stays usable, as the next registration shows.
        EXPECT_EQ(owner.GetObserverCount(), 0);
        m.AddController(new CProbe("w", &deaths), &owner);
    } // the destructor clears
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(owner.GetObserverCount(), 0);
    EXPECT_EQ(ReadLog(dir), "");
}

TEST(ControllerManager, ControllerThatOwnsOtherControllers)
{
    // A controller's own observer list serves as the owner of two more: deleting it (by Clear, by
    // pointer or through its owner) takes them along without touching a dead list.
    for (int way = 0; way < 3; ++way)
    {
        TempDir dir;
        int deaths = 0;
        CSubject scene;
        CControllerManager m;
        auto* parent = new CProbe("parent", &deaths);
        m.AddController(parent, &scene);
        // The parent's own list dies with the parent, so the children's records have to be
        // unlinked before it goes. The children are registered with the manager too, so each could
        // be reached twice during a deletion.
        m.AddController(new CProbe("child1", &deaths), &parent->GetObservers());
        m.AddController(new CProbe("child2", &deaths), &parent->GetObservers());
        if (way == 0)
            m.Clear();
        else if (way == 1)
            m.DelController(parent);
        else
            scene.NotifyObservers();
        // Three deaths mean that the parent and both children were each destroyed, whichever way
        // the deletion began.
        EXPECT_EQ(deaths, 3) << "way " << way;
        EXPECT_EQ(m.GetControllerCount(), 0) << "way " << way;
    }
}

TEST(ControllerManager, ListViewGetsOneRowPerControllerEveryUpdate)
{
    CControllerManager m;
    CRowRecorder view;
    auto* p = new CProbe("p");
    p->SetPassive(true);
    m.AddController(new CProbe("one"), nullptr);
    m.AddController(p, nullptr);
    m.Update(0.1f); // no window yet
    EXPECT_EQ(view.clears, 0);
    m.SetWindow(&view);
    EXPECT_EQ(m.GetWindow(), &view);
    m.Update(0.1f);
    m.Update(0.1f);
    EXPECT_EQ(view.clears, 2);
    EXPECT_EQ(view.rows, (std::vector<std::string>{"one", "p"})); // passive ones are listed too
    // Detaches the view while both objects are alive. The view is declared after the manager and
    // so is destroyed first, and an attached pointer would then dangle.
    m.SetWindow(nullptr);
    m.Update(0.1f);
    EXPECT_EQ(view.clears, 2);
}
