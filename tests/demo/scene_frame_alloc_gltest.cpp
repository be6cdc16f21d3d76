// The scene's frame allocates nothing: every object exists since Init. Counted by replacing the
// program's operator new with one that counts while a test asks it to and otherwise hands every
// request to the next definition (the sanitizer's or the standard library's), so the allocator and
// its checks stay the same for every other test of this program.
#include "core/virtual_keys.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <dlfcn.h>
#include <new>

using namespace scene_test;

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

using NewFunction = void* (*)(std::size_t);

NewFunction Next(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    return reinterpret_cast<NewFunction>(found);
}

// Depth of operator new calls on this thread: the standard library's operator new[] calls operator
// new, which must not count the one request twice.
thread_local int t_depth = 0;

void* Allocate(std::size_t size, NewFunction next)
{
    if (t_depth == 0 && g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_depth;
    void* p = next ? next(size) : nullptr;
    --t_depth;
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Counts the allocations made between construction and Count().
class AllocationCounter
{
public:
    AllocationCounter()
    {
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCounter() { g_counting = false; }
    long Count() const { return g_allocations.load(); }
};
} // namespace

void* operator new(std::size_t size)
{
    static const NewFunction next = Next("_Znwm");
    return Allocate(size, next);
}

void* operator new[](std::size_t size)
{
    static const NewFunction next = Next("_Znam");
    return Allocate(size, next);
}

TEST(FrameAllocationCounter, CountsWhatItIsAskedTo)
{
    AllocationCounter counter;
    auto* a = new int(3);
    auto* b = new int[4];
    EXPECT_EQ(counter.Count(), 2);
    delete a;
    delete[] b;
}

TEST_F(SceneGL, FramesAllocateNothing)
{
    ASSERT_TRUE(StartScene());
    RunFrames(10);
    {
        // 400 frames of 1/64 s: both triggers fire (walk/run at 5 s, the morph targets every
        // second), the colour and speed curves loop, the clips cross-fade.
        AllocationCounter counter;
        RunFrames(400);
        EXPECT_EQ(counter.Count(), 0);
    }
    {
        // The free camera, flown and turned, and back.
        AllocationCounter counter;
        CInput::Instance().PressKey(VK_F2);
        RunFrames(1);
        CInput::Instance().PressKey('W');
        CInput::Instance().PressKey('D');
        RunFrames(20);
        CInput::Instance().ReleaseKey('W');
        CInput::Instance().ReleaseKey('D');
        CInput::Instance().PressKey(VK_F2);
        RunFrames(20);
        EXPECT_EQ(counter.Count(), 0);
    }
}
