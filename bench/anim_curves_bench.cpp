// Per-call cost of the per-frame animation paths: GetPoint on the demo character's Catmull-Rom path,
// Evaluate of a 31-key rotation graph, and one controller-manager pass over 1000 graph controllers.
// Each benchmark also counts heap allocations inside its timed loop (the "allocs" counter: per-frame
// code must allocate nothing).
#include "anim/controller_graph.h"
#include "anim/controller_manager.h"
#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "anim/curve_path_catmull_rom.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Counting allocator for this executable only.
namespace
{
std::atomic<long> g_allocations{0};
} // namespace

// Kept out of line: inlined into a delete expression GCC would pair malloc with delete.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
constexpr int kCalls = 1000;

// The demo character's path: eight points at y = 0.
const vec kCharacterPath[] = {
    vec(0, 0, -48.4106941f),           vec(1133.22229f, 0, -266.289185f), vec(-332.887054f, 0, -2935.74561f),
    vec(2801.90894f, 0, -2936.32153f), vec(2809.31885f, 0, 698.453979f),  vec(2236.61792f, 0, 1292.50061f),
    vec(1443.70862f, 0, 2012.77649f),  vec(3968.81787f, 0, 2425.6416f)};

// ns per call from the time per iteration of kCalls calls.
void PerCall(benchmark::State& state, long allocations)
{
    state.counters["per_call"] = benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_CatmullRomGetPoint(benchmark::State& state)
{
    CCurvePathCatmullRom path;
    for (const vec& p : kCharacterPath)
        path.AddNode(p);
    const float total = path.GetNodes().back().distance;
    std::vector<float> distances(kCalls);
    for (int i = 0; i < kCalls; ++i)
        distances[static_cast<size_t>(i)] = total * (static_cast<float>(i) + 0.5f) / kCalls;

    const long before = g_allocations.load();
    for (auto _ : state)
        for (float d : distances)
        {
            bool out = false;
            vec p = path.GetPoint(d, out);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(out);
        }
    PerCall(state, g_allocations.load() - before);
}
BENCHMARK(BM_CatmullRomGetPoint);

void BM_SlerpGraphEvaluate(benchmark::State& state)
{
    CCurveGraphSlerp graph;
    for (int k = 0; k <= 30; ++k)
    {
        const float angle = 0.1f * static_cast<float>(k); // radians about a tilted axis
        const float s = std::sin(angle / 2), c = std::cos(angle / 2);
        graph.AddKey(static_cast<float>(k) / 30.0f, vec4(0.6f * s, 0.0f, 0.8f * s, c));
    }
    std::vector<float> times(kCalls);
    for (int i = 0; i < kCalls; ++i)
        times[static_cast<size_t>(i)] = (static_cast<float>(i) + 0.5f) / kCalls;

    const long before = g_allocations.load();
    for (auto _ : state)
        for (float t : times)
        {
            vec4 q = graph.Evaluate(t);
            benchmark::DoNotOptimize(q);
        }
    PerCall(state, g_allocations.load() - before);
}
BENCHMARK(BM_SlerpGraphEvaluate);

// One Update of the manager over 1000 position-track controllers (linear vec graphs of 31 keys):
// the time column is per Update, per_call per controller.
void BM_ManagerUpdate(benchmark::State& state)
{
    CControllerManager manager;
    std::vector<vec> targets(kCalls);
    for (int i = 0; i < kCalls; ++i)
    {
        auto* graph = new CCurveGraphLinear<vec>;
        for (int k = 0; k <= 30; ++k)
            graph->AddKey(static_cast<float>(k) / 30.0f,
                          vec(static_cast<float>(k), static_cast<float>(i), 0.0f));
        auto* c = new CControllerGraph<vec>(&targets[static_cast<size_t>(i)], graph, "track");
        c->SetSpeed(0.5f + static_cast<float>(i % 7) * 0.1f); // spread the controllers over their curves
        manager.AddController(c, nullptr);
    }

    const long before = g_allocations.load();
    for (auto _ : state)
    {
        manager.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(targets.data());
    }
    PerCall(state, g_allocations.load() - before);
}
BENCHMARK(BM_ManagerUpdate);
} // namespace

BENCHMARK_MAIN();
