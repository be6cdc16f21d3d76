// CController defaults, states, reset and end-mode values; CSubject removal during a notification.
#include "anim/controller.h"
#include "anim/observer.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// The smallest concrete controller: counts its updates.
class CCounting : public CController
{
public:
    using CController::CController;
    void Update(float dt) override
    {
        ++updates;
        clock->local_time += dt;
    }
    int updates = 0;
};

// Records its notifications into a shared log and optionally removes an observer from a list.
class CRecorder : public CObserver
{
public:
    CRecorder(int aId, std::vector<int>& aLog) : id(aId), log(aLog) {}
    void Notify() override
    {
        log.push_back(id);
        if (list && victim)
            list->RemoveObserver(victim);
    }
    int id;
    std::vector<int>& log;
    CSubject* list = nullptr;    // not owned: the list to remove from during Notify
    CObserver* victim = nullptr; // not owned: the observer removed
};
} // namespace

TEST(Controller, DefaultsAndConstants)
{
    EXPECT_EQ(CController::SLEEPING, 1);
    EXPECT_EQ(CController::ACTIVE, 5);
    EXPECT_EQ(CController::WAITING, 10);
    EXPECT_EQ(CController::FINISHED, 15);
    EXPECT_EQ(CController::LOOP, 5);
    EXPECT_EQ(CController::RANDOM, 10);
    EXPECT_EQ(CController::STOP, 15);

    CCounting c("c1");
    EXPECT_EQ(c.GetState(), CController::ACTIVE);
    EXPECT_FLOAT_EQ(c.GetSpeed(), 1.0f);
    EXPECT_EQ(c.GetEndMode(), CController::LOOP);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 0.0f);
    EXPECT_FALSE(c.IsPassive());
    EXPECT_EQ(c.GetName(), "c1");
    EXPECT_STREQ(c.GetTypeName(), "CController");
}

// A clock in the owner's storage is the one the accessors read and write; the controller leaves the
// storage to its owner, and a copy keeps a clock of its own.
TEST(Controller, ClockInTheOwnersStorageIsTheControllers)
{
    CController::CLOCK storage[2];
    storage[0].local_time = storage[1].local_time = 7.0f;
    storage[1].state = CController::FINISHED;
    {
        CCounting c("c2", &storage[1]);
        EXPECT_FLOAT_EQ(storage[1].local_time, 0.0f); // set to the defaults
        EXPECT_EQ(storage[1].state, CController::ACTIVE);
        EXPECT_EQ(&c.Clock(), &storage[1]);
        c.SetSpeed(2.0f);
        c.SetState(CController::SLEEPING);
        c.Update(0.5f);
        EXPECT_FLOAT_EQ(storage[1].local_time, 0.5f);
        EXPECT_FLOAT_EQ(storage[1].speed, 2.0f);
        EXPECT_EQ(storage[1].state, CController::SLEEPING);

        CCounting copy(c);
        EXPECT_NE(&copy.Clock(), &storage[1]);
        EXPECT_FLOAT_EQ(copy.GetLocalTime(), 0.5f);
        copy.Update(1.0f);
        copy.Reset(true);
        EXPECT_FLOAT_EQ(copy.GetLocalTime(), 0.0f);
        EXPECT_FLOAT_EQ(c.GetLocalTime(), 0.5f);
        EXPECT_EQ(c.GetState(), CController::SLEEPING);
    }
    EXPECT_FLOAT_EQ(storage[0].local_time, 7.0f); // the neighbour is untouched
    EXPECT_FLOAT_EQ(storage[1].local_time, 0.5f); // and the storage outlives the controller
}

TEST(Controller, SettersStoreWithoutSideEffects)
{
    CCounting c("c");
    c.SetSpeed(2.5f);
    c.SetEndMode(CController::STOP);
    c.SetState(42); // no validation
    c.SetPassive(true);
    EXPECT_FLOAT_EQ(c.GetSpeed(), 2.5f);
    EXPECT_EQ(c.GetEndMode(), CController::STOP);
    EXPECT_EQ(c.GetState(), 42);
    EXPECT_TRUE(c.IsPassive());
}

TEST(Controller, ResetKeepsOrActivatesTheState)
{
    CCounting c("c");
    c.Update(3.0f);
    c.SetState(CController::FINISHED);
    c.Reset(false);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 0.0f);
    EXPECT_EQ(c.GetState(), CController::FINISHED);
    c.Update(1.0f);
    c.Reset(true);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 0.0f);
    EXPECT_EQ(c.GetState(), CController::ACTIVE);
}

TEST(Controller, CopyCopiesEveryFieldAndSharesObservers)
{
    std::vector<int> log;
    CRecorder watcher(7, log);
    CCounting a("orig");
    a.Update(1.5f);
    a.SetSpeed(3.0f);
    a.SetEndMode(CController::RANDOM);
    a.SetState(CController::SLEEPING);
    a.SetPassive(true);
    a.GetObservers().AddObserver(&watcher);
    {
        CCounting b(a);
        EXPECT_EQ(b.GetName(), "orig");
        EXPECT_FLOAT_EQ(b.GetLocalTime(), 1.5f);
        EXPECT_FLOAT_EQ(b.GetSpeed(), 3.0f);
        EXPECT_EQ(b.GetEndMode(), CController::RANDOM);
        EXPECT_EQ(b.GetState(), CController::SLEEPING);
        EXPECT_TRUE(b.IsPassive());
        EXPECT_EQ(b.GetObservers().GetObserverCount(), 1);
    }
    // The copy's destruction told the shared observer.
    EXPECT_EQ(log, std::vector<int>{7});
}

TEST(Controller, DestructionNotifiesObservers)
{
    std::vector<int> log;
    CRecorder o1(1, log), o2(2, log);
    {
        CCounting c("c");
        c.GetObservers().AddObserver(&o1);
        c.GetObservers().AddObserver(&o2);
        c.GetObservers().AddObserver(&o1); // already there: ignored
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(Subject, RemovalDuringAPassSkipsTheRemovedAndCompactsAfterwards)
{
    struct Case
    {
        int remover;           // index of the observer that removes
        int victim;            // index of the observer removed
        std::vector<int> seen; // notified ids
    };
    const Case cases[] = {
        {0, 1, {0, 2}},    // a later one removed: it is not called
        {1, 1, {0, 1, 2}}, // removes itself: the rest still run
        {2, 0, {0, 1, 2}}, // an earlier one removed after it already ran
    };
    for (const Case& c : cases)
    {
        std::vector<int> log;
        CRecorder r0(0, log), r1(1, log), r2(2, log);
        CRecorder* all[] = {&r0, &r1, &r2};
        CSubject list;
        for (CRecorder* r : all)
            list.AddObserver(r);
        all[c.remover]->list = &list;
        all[c.remover]->victim = all[c.victim];
        list.NotifyObservers();
        EXPECT_EQ(log, c.seen) << "remover " << c.remover << " victim " << c.victim;
        EXPECT_EQ(list.GetObserverCount(), 2);
        // The removed entry is gone for good; the others are called again.
        all[c.remover]->list = nullptr;
        log.clear();
        list.NotifyObservers();
        EXPECT_EQ(log.size(), 2u);
    }
}

TEST(Subject, RemoveUnknownAndNullAreIgnored)
{
    std::vector<int> log;
    CRecorder a(1, log), b(2, log);
    CSubject list;
    list.AddObserver(nullptr);
    list.AddObserver(&a);
    list.RemoveObserver(&b);
    list.RemoveObserver(nullptr);
    EXPECT_EQ(list.GetObserverCount(), 1);
    list.NotifyObservers();
    EXPECT_EQ(log, std::vector<int>{1});
}
