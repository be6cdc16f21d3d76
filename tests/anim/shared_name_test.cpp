// Shared names: one stored text per distinct name, copies and assignments that keep their text,
// names of many characters made and dropped on several threads at once.
#include "anim/controller_graph.h"
#include "anim/shared_name.h"
#include "anim/skeleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(SharedNameTest, EqualTextsShareOneCopyThatOutlivesEveryHolderButTheLast)
{
    // Held by pointer so that this holder can be destroyed in the middle of the test while b lives
    // on.
    auto a = std::make_unique<CSharedName>(std::string("walk.xqa_bone3_RotCnt"));
    CSharedName b(std::string("walk.xqa_bone3_RotCnt"));
    CSharedName other(std::string("run.xqa_bone3_RotCnt"));
    // Addresses are compared, not characters: equal texts must be the same stored string.
    EXPECT_EQ(&a->Get(), &b.Get());
    EXPECT_NE(&a->Get(), &other.Get());
    const std::string* stored = &b.Get();
    a.reset();
    EXPECT_EQ(&b.Get(), stored); // still held by b
    EXPECT_EQ(b.Get(), "walk.xqa_bone3_RotCnt");

    CSharedName copy(b);
    other = copy;
    // Self-assignment must leave the holder on the same stored text.
    other = other;
    EXPECT_EQ(&other.Get(), stored);
    // Assigning moves b to another text and must not edit the shared one, which copy and other
    // still hold.
    b = CSharedName(std::string("changed"));
    EXPECT_EQ(b.Get(), "changed");
    EXPECT_EQ(copy.Get(), "walk.xqa_bone3_RotCnt");
    EXPECT_EQ(CSharedName().Get(), "");
}

TEST(SharedNameTest, ControllersAndBonesKeepTheirOwnNamesThroughTheSharedTexts)
{
    CBone bone;
    EXPECT_EQ(bone.GetName(), "def");
    bone.SetName("hip");
    CBone twin;
    twin.SetName("hip");
    EXPECT_EQ(&bone.Name(), &twin.Name());
    // Renaming one bone must not reach the other, although both names were one stored string until
    // now.
    twin.SetName("knee");
    EXPECT_EQ(bone.Name(), "hip");
    EXPECT_EQ(twin.Name(), "knee");

    float value = 0.0f;
    CControllerGraph<float> first(&value, nullptr, "speed");
    CControllerGraph<float> second(&value, nullptr, "speed");
    EXPECT_EQ(&first.GetName(), &second.GetName());
    EXPECT_EQ(second.GetName(), "speed");
}

TEST(SharedNameTest, NamesMadeAndDroppedOnSeveralThreadsAtOnceStayIntact)
{
    std::vector<std::thread> threads;
    // One counter per thread, so the threads never write to the same element and need no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &wrong]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // Only 50 distinct texts, the same in all four threads, so threads often
                    // create and drop the same name at once.
                    const std::string text = "bone" + std::to_string(i % 50);
                    CSharedName a(text);
                    CSharedName b(a);
                    if (a.Get() != text || &b.Get() != &a.Get())
                        ++wrong[static_cast<size_t>(t)];
                }
            });
    // The counters may be read only after every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
