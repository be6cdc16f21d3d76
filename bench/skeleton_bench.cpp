// Per-frame cost of animated characters: a 32-bone skeleton with two clips (1 s and 0.66 s, 31
// rotation keys per bone) cross-fading on one channel; one frame is CAnimatedSkeleton::Update plus
// GetSkinningMatrices. Reports ns per character-frame and per bone for 1, 100 and 1000 characters,
// the heap bytes each character holds, and the heap allocations per frame (counted by replacing the
// global allocator: the run fails if a frame allocates). BM_AnimatedSkeletonCrowd updates 1000
// characters with oneTBB's parallel_for on every core and reports its speed-up over one thread
// (run it unpinned).
#include "bench/bench_folder.h"
#include "anim/animated_skeleton.h"
#include "anim/skeletal_animation_channel.h"
#include "core/mem_file.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/skeleton_writer.h"

#include <benchmark/benchmark.h>
#if ANIM_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// ---- counting allocator ------------------------------------------------------------------------
namespace
{
std::atomic<long long> g_allocations{0}; // calls of operator new
std::atomic<long long> g_liveBytes{0};   // usable bytes currently allocated through operator new

void* CountedAlloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void CountedFree(void* p) noexcept
{
    if (!p)
        return;
    g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(size_t size)
{
    return CountedAlloc(size);
}
void* operator new[](size_t size)
{
    return CountedAlloc(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return CountedAlloc(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept
{
    return operator new(size, t);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    CountedFree(p);
}

// ---- the characters ----------------------------------------------------------------------------
namespace
{
constexpr int kBones = 32;
constexpr int kKeys = 31;
constexpr float kFrameTime = 1.0f / 60.0f;

vec4 AxisAngle(vec axis, float degrees)
{
    axis.Normalize();
    const float h = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(h);
    return vec4(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

// A humanoid-like tree: a spine of 8 and four limbs of 6 hanging off it.
std::vector<BONE_RECORD> Bones()
{
    std::vector<BONE_RECORD> bones;
    for (int i = 0; i < kBones; ++i)
    {
        int parent = i - 1;
        if (i >= 8)
        {
            const int limb = (i - 8) / 6, along = (i - 8) % 6;
            parent = along == 0 ? 2 + limb : i - 1;
        }
        bones.push_back(
            {"bone" + std::to_string(i), parent, vec(0.0f, i == 0 ? 90.0f : 10.0f, 1.0f),
             AxisAngle(vec(1, 0.2f * static_cast<float>(i % 5), 0), 5.0f * static_cast<float>(i % 7))});
    }
    return bones;
}

// Which bones of a clip carry position keys.
enum class MOVING
{
    NONE,
    ALL,
    FEW // the root and the ends of the two arms: what an import writes for a rig with hand controllers
};

bool Moves(MOVING moving, int bone)
{
    return moving == MOVING::ALL || (moving == MOVING::FEW && (bone == 0 || bone == 13 || bone == 19));
}

// kKeys rotation keys per bone spread over frames 0..length, swinging by up to 40 degrees; on the
// moving bones, as many position keys at the same times, swaying by up to 2 units.
ANIM_CLIP Clip(float lengthFrames, float phase, MOVING moving = MOVING::NONE)
{
    ANIM_CLIP clip;
    clip.total_time = static_cast<int32_t>(lengthFrames);
    for (int b = 0; b < kBones; ++b)
    {
        ANIM_BONE_BLOCK block;
        block.bone_id = b;
        for (int k = 0; k < kKeys; ++k)
        {
            const float u = static_cast<float>(k) / (kKeys - 1);
            const float angle = 40.0f * std::sin(6.2831853f * u + phase + 0.3f * static_cast<float>(b));
            block.rotation_keys.push_back(
                {u * lengthFrames, AxisAngle(vec(1, 0.5f, 0.3f * static_cast<float>(b % 3)), angle)});
            if (Moves(moving, b))
                block.position_keys.push_back({u * lengthFrames, vec(angle / 20.0f, 0.5f * angle / 20.0f, 0.0f)});
        }
        clip.bones.push_back(block);
    }
    return clip;
}

std::unique_ptr<CAnimatedSkeleton> MakeCharacter()
{
    CMemFile f("bones.bin");
    auto character = std::make_unique<CAnimatedSkeleton>(f, kBones);
    character->AddAnimation("walk.xqa", 0);
    character->AddAnimation("run.xqa", 0);
    character->PlayAnimation(0);
    character->PlayAnimation(1); // a cross-fade in progress from the first frame
    return character;
}

// The same with a third clip on channel 1 at full weight over the cross-fade: on every bone
// (layered), or masked to the upper body (bone 4 and below it: 16 of the 32 bones).
std::unique_ptr<CAnimatedSkeleton> MakeLayeredCharacter()
{
    auto character = MakeCharacter();
    character->AddAnimation("wave.xqa", 1);
    character->PlayAnimation(2);
    return character;
}

std::unique_ptr<CAnimatedSkeleton> MakeMaskedCharacter()
{
    auto character = MakeLayeredCharacter();
    character->SetChannelMask(1, character->GetSkeleton().BranchMask("bone4"));
    return character;
}

// The third clip on channel 1 at half weight on every bone (a mask of 0.5): the cross-fade takes the
// other half, so all three clips are sampled and blended, as under an additive layer.
std::unique_ptr<CAnimatedSkeleton> MakeHalfLayeredCharacter()
{
    auto character = MakeLayeredCharacter();
    character->SetChannelMask(1, std::vector<float>(kBones, 0.5f));
    return character;
}

// The third clip on channel 1 as an additive layer (its difference from its first frame) over the
// cross-fade, on every bone.
std::unique_ptr<CAnimatedSkeleton> MakeAdditiveCharacter()
{
    auto character = MakeLayeredCharacter();
    character->SetChannelAdditive(1, true);
    return character;
}

// The plain frame's cross-fade with translation tracks on, over the two clips given.
std::unique_ptr<CAnimatedSkeleton> MakeTranslatedCharacterOf(const char* walk, const char* run)
{
    CMemFile f("bones.bin");
    auto character = std::make_unique<CAnimatedSkeleton>(f, kBones);
    character->SetTranslationTracks(true);
    character->AddAnimation(walk, 0);
    character->AddAnimation(run, 0);
    character->PlayAnimation(0);
    character->PlayAnimation(1);
    return character;
}

// Over clips with position keys on every bone (the worst case) or on three (the usual one).
std::unique_ptr<CAnimatedSkeleton> MakeTranslatedCharacter()
{
    return MakeTranslatedCharacterOf("walk_moving.xqa", "run_moving.xqa");
}

std::unique_ptr<CAnimatedSkeleton> MakeFewTranslatedCharacter()
{
    return MakeTranslatedCharacterOf("walk_few.xqa", "run_few.xqa");
}

// Keeps a cross-fade running: when one ends, the other clip is faded in.
void KeepFading(CAnimatedSkeleton& c, int& playing)
{
    if (c.GetChannel(0)->GetFadingIn() == -1)
    {
        playing = 1 - playing;
        c.PlayAnimation(playing);
    }
}

bool WriteFixtures()
{
    CBinaryWriter w;
    WriteBoneRecords(w, Bones());
    return w.SaveTo("bones.bin") && SaveAnimation("walk.xqa", Clip(30.0f, 0.0f)) &&
           SaveAnimation("run.xqa", Clip(20.0f, 1.7f)) && SaveAnimation("wave.xqa", Clip(24.0f, 0.9f)) &&
           SaveAnimation("walk_moving.xqa", Clip(30.0f, 0.0f, MOVING::ALL)) &&
           SaveAnimation("run_moving.xqa", Clip(20.0f, 1.7f, MOVING::ALL)) &&
           SaveAnimation("walk_few.xqa", Clip(30.0f, 0.0f, MOVING::FEW)) &&
           SaveAnimation("run_few.xqa", Clip(20.0f, 1.7f, MOVING::FEW));
}

// Spread the characters over the clips' cycles so they do not all evaluate the same keys.
void Spread(std::vector<std::unique_ptr<CAnimatedSkeleton>>& characters)
{
    for (size_t i = 0; i < characters.size(); ++i)
        for (size_t f = 0; f < i % 37; ++f)
            characters[i]->Update(kFrameTime);
}

void RunFrames(benchmark::State& state, std::unique_ptr<CAnimatedSkeleton> (*makeCharacter)())
{
    const int count = static_cast<int>(state.range(0));
    BenchFolder folder;
    if (!WriteFixtures())
    {
        state.SkipWithError("cannot write the fixtures");
        return;
    }

    const long long bytesBefore = g_liveBytes.load();
    std::vector<std::unique_ptr<CAnimatedSkeleton>> characters;
    characters.reserve(static_cast<size_t>(count));
    const long long vectorBytes = g_liveBytes.load() - bytesBefore;
    for (int i = 0; i < count; ++i)
        characters.push_back(makeCharacter());
    const long long bytesPerCharacter = (g_liveBytes.load() - bytesBefore - vectorBytes) / count;
    std::vector<int> playing(static_cast<size_t>(count), 1);

    Spread(characters);

    const long long allocationsBefore = g_allocations.load();
    long long frames = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            CAnimatedSkeleton& c = *characters[static_cast<size_t>(i)];
            c.Update(kFrameTime);
            benchmark::DoNotOptimize(c.GetSkinningMatrices());
            KeepFading(c, playing[static_cast<size_t>(i)]);
        }
        benchmark::ClobberMemory();
        ++frames;
    }
    const long long allocations = g_allocations.load() - allocationsBefore;
    if (allocations != 0)
        state.SkipWithError("a frame allocated memory");

    const double characterFrames = static_cast<double>(frames) * count;
    state.counters["characters"] = count;
    state.counters["ns/char-frame"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["ns/bone"] =
        benchmark::Counter(static_cast<double>(count) * kBones,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["bytes/char"] = static_cast<double>(bytesPerCharacter);
    state.counters["allocs/frame"] =
        characterFrames > 0 ? static_cast<double>(allocations) / characterFrames : 0;
}

void BM_AnimatedSkeletonFrame(benchmark::State& state)
{
    RunFrames(state, MakeCharacter);
}

// One channel over the plain frame's cross-fade, on every bone: what the mask is measured against
// beside the plain frame.
void BM_AnimatedSkeletonLayeredFrame(benchmark::State& state)
{
    RunFrames(state, MakeLayeredCharacter);
}

// The same channel masked to half the bones.
void BM_AnimatedSkeletonMaskedFrame(benchmark::State& state)
{
    RunFrames(state, MakeMaskedCharacter);
}

// The same channel as an additive layer.
void BM_AnimatedSkeletonHalfLayeredFrame(benchmark::State& state)
{
    RunFrames(state, MakeHalfLayeredCharacter);
}

void BM_AnimatedSkeletonAdditiveFrame(benchmark::State& state)
{
    RunFrames(state, MakeAdditiveCharacter);
}

// The plain frame with translation tracks on, position keys on every bone.
void BM_AnimatedSkeletonTranslatedFrame(benchmark::State& state)
{
    RunFrames(state, MakeTranslatedCharacter);
}

// The same with position keys on the root and the two hands only.
void BM_AnimatedSkeletonFewTranslatedFrame(benchmark::State& state)
{
    RunFrames(state, MakeFewTranslatedCharacter);
}

#if ANIM_HAVE_TBB
// One frame of every character (Update and the cross-fade bookkeeping; the skinning matrices go to
// one shared array, so they are not taken here), on one thread or spread over all cores. With
// `ranChunk`, every thread that runs a chunk sets its slot (indexed by its place in the arena).
void CrowdFrame(std::vector<std::unique_ptr<CAnimatedSkeleton>>& characters, std::vector<int>& playing,
                bool parallel, std::vector<char>* ranChunk = nullptr)
{
    const auto frame = [&](size_t first, size_t last)
    {
        for (size_t i = first; i < last; ++i)
        {
            characters[i]->Update(kFrameTime);
            KeepFading(*characters[i], playing[i]);
        }
    };
    if (!parallel)
    {
        frame(0, characters.size());
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, characters.size(), 8),
                      [&](const tbb::blocked_range<size_t>& r)
                      {
                          const int slot = tbb::this_task_arena::current_thread_index();
                          if (ranChunk && slot >= 0 && static_cast<size_t>(slot) < ranChunk->size())
                              (*ranChunk)[static_cast<size_t>(slot)] = 1;
                          frame(r.begin(), r.end());
                      });
}

void BM_AnimatedSkeletonCrowd(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchFolder folder;
    if (!WriteFixtures())
    {
        state.SkipWithError("cannot write the fixtures");
        return;
    }
    std::vector<std::unique_ptr<CAnimatedSkeleton>> characters;
    for (int i = 0; i < count; ++i)
        characters.push_back(MakeCharacter());
    std::vector<int> playing(static_cast<size_t>(count), 1);
    Spread(characters);

    using Clock = std::chrono::steady_clock;
    // The worker threads start and settle: the pool starts them on demand and each allocates as it
    // starts, so the counted frames wait until every thread has run a chunk (for at most two
    // seconds, should the host keep some of them from joining).
    std::vector<char> ranChunk(static_cast<size_t>(tbb::this_task_arena::max_concurrency()), 0);
    const auto allRan = [&]
    { return std::all_of(ranChunk.begin(), ranChunk.end(), [](char ran) { return ran; }); };
    const auto settled = Clock::now() + std::chrono::seconds(2);
    for (int f = 0; f < 5 || (!allRan() && Clock::now() < settled); ++f)
        CrowdFrame(characters, playing, true, &ranChunk);

    const long long allocationsBefore = g_allocations.load();
    long long frames = 0;
    for (auto _ : state)
    {
        CrowdFrame(characters, playing, true);
        benchmark::ClobberMemory();
        ++frames;
    }
    const long long allocations = g_allocations.load() - allocationsBefore;
    if (allocations != 0)
        state.SkipWithError("a frame allocated memory");

    // The speed-up: rounds of one-thread frames and all-core frames in turn, so that both meet the
    // same host, each block's first frames untimed (the workers wake and the lines move to the
    // cores that run them), and the median round of each (a round the host stalls moves neither).
    const auto blockFrame = [&](bool inParallel, int untimed, int timed)
    {
        for (int f = 0; f < untimed; ++f)
            CrowdFrame(characters, playing, inParallel);
        const auto start = Clock::now();
        for (int f = 0; f < timed; ++f)
            CrowdFrame(characters, playing, inParallel);
        return std::chrono::duration<double>(Clock::now() - start).count() / timed;
    };
    const auto median = [](std::vector<double>& seconds)
    {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    };
    const int rounds = 9;
    std::vector<double> serial, parallel;
    serial.reserve(rounds);
    parallel.reserve(rounds);
    for (int r = 0; r < rounds; ++r)
    {
        serial.push_back(blockFrame(false, 1, 3));
        parallel.push_back(blockFrame(true, 4, 16));
    }
    state.counters["characters"] = count;
    state.counters["threads"] = static_cast<double>(tbb::this_task_arena::max_concurrency());
    state.counters["ns/char-frame"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    state.counters["speed-up"] = median(serial) / median(parallel);
    state.counters["allocs/frame"] = frames > 0 ? static_cast<double>(allocations) / (frames * count) : 0;
}
#endif
} // namespace

BENCHMARK(BM_AnimatedSkeletonFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonLayeredFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonMaskedFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonHalfLayeredFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonAdditiveFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonTranslatedFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedSkeletonFewTranslatedFrame)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
#if ANIM_HAVE_TBB
BENCHMARK(BM_AnimatedSkeletonCrowd)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

BENCHMARK_MAIN();
