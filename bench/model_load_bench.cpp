// Load time of a skinned model (50,000 triangles, 32 bones, up to four influences per vertex) and of a
// 20,000-vertex morph-target file, read from a warm file cache. The model is loaded without GPU
// resources, so the figures are those of reading and checking the file.
#include "bench/bench_folder.h"
#include "anim/animated_skeleton.h"
#include "assets/model.h"
#include "anim/morph_target.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/morph_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kGridX = 125, kGridY = 200; // 125 x 200 quads = 50,000 triangles, 25,326 vertices
constexpr int kBones = 32;
constexpr int kMorphVertices = 20000;
constexpr int kMorphTargets = 4;

// Builds one mesh over a flat grid in which neighbouring quads share vertices, so the 50,000
// triangles need only 126 x 201 vertices.
MODEL_RECORD SkinnedGrid()
{
    MODEL_RECORD model;
    model.materials.resize(1);
    model.materials[0].name = "skin";
    model.materials[0].texture = "skin.bmp";
    for (int b = 0; b < kBones; ++b)
    {
        BONE_RECORD bone;
        bone.name = "bone" + std::to_string(b);
        // The bones form a single chain: bone 0 gets parent -1 and every later bone hangs off the
        // one before it, so a parent precedes its child in the list.
        bone.parent = b - 1;
        bone.position = vec(0, 5, 0);
        model.bones.push_back(bone);
    }
    MESH_RECORD mesh;
    mesh.name = "body";
    mesh.kind = MESH_KIND::GEOM_SKINNED;
    for (int y = 0; y <= kGridY; ++y)
        for (int x = 0; x <= kGridX; ++x)
        {
            SKINNED_VERTEX_RECORD v;
            v.x = float(x);
            v.y = float(y);
            v.u = float(x) / kGridX;
            v.v = float(y) / kGridY;
            // Two to four influences over neighbouring bones along the height.
            const int first = y * (kBones - 1) / kGridY;
            const int count = 2 + (x + y) % 3;
            float left = 1.0f;
            for (int k = 0; k < count; ++k)
            {
                // Each influence takes half of what is left and the last takes the rest, so the
                // weights sum to exactly 1: three influences get 0.5, 0.25, 0.25.
                const float w = k + 1 < count ? left * 0.5f : left;
                // The modulo keeps the index valid near the top: with first = 31 and four
                // influences the bones are 31, 0, 1, 2.
                v.influences.push_back({(first + k) % kBones, w});
                left -= w;
            }
            mesh.skinned_vertices.push_back(v);
        }
    // Row-major vertex number, matching the order of the push_back loop above. The largest is 200
    // * 126 + 125 = 25,325, which fits 16 bits; a grid of more than 65,536 vertices would wrap
    // here.
    const auto index = [](int x, int y) { return static_cast<uint16_t>(y * (kGridX + 1) + x); };
    for (int y = 0; y < kGridY; ++y)
        for (int x = 0; x < kGridX; ++x)
        {
            // Both triangles share the diagonal from (x, y) to (x + 1, y + 1) and have the same
            // winding.
            TRIANGLE a, b;
            a.index[0] = index(x, y);
            a.index[1] = index(x + 1, y);
            a.index[2] = index(x + 1, y + 1);
            b.index[0] = index(x, y);
            b.index[1] = index(x + 1, y + 1);
            b.index[2] = index(x, y + 1);
            mesh.triangles.push_back(a);
            mesh.triangles.push_back(b);
        }
    model.meshes.push_back(mesh);
    return model;
}

MORPH_TARGETS_RECORD Targets()
{
    MORPH_TARGETS_RECORD r;
    r.vertex_count = kMorphVertices;
    for (int t = 0; t < kMorphTargets; ++t)
    {
        std::vector<vec4> target(kMorphVertices);
        for (int v = 0; v < kMorphVertices; ++v)
            target[v] = vec4(std::sin(float(v + t)), std::cos(float(v)), float(t), 0.0f);
        r.targets.push_back(std::move(target));
    }
    return r;
}

size_t FileSize(const char* path)
{
    // The error_code overload does not throw; a failure comes back as the largest value, so call
    // this only once the file has been saved.
    std::error_code ec;
    return static_cast<size_t>(std::filesystem::file_size(path, ec));
}

void BM_LoadSkinnedModel(benchmark::State& state)
{
    BenchFolder folder;
    std::string problem;
    if (!SaveModel("grid.xq2", SkinnedGrid(), &problem))
    {
        state.SkipWithError(problem.c_str());
        return;
    }
    const size_t bytes = FileSize("grid.xq2");
    {
        // The inner scope destroys this model before timing starts, and the count must match the
        // one mesh written.
        CMODEL warm; // fills the file cache
        if (!warm.Load("grid.xq2", MODEL_LOAD::CPU_ONLY) || warm.GetGeometryCount() != 1)
        {
            state.SkipWithError("the model did not load");
            return;
        }
    }
    for (auto _ : state)
    {
        // A fresh object per iteration means that construction and destruction are timed along
        // with the load.
        CMODEL model;
        const bool ok = model.Load("grid.xq2", MODEL_LOAD::CPU_ONLY);
        benchmark::DoNotOptimize(ok);
    }
    // Total bytes over all iterations, from which the library derives the throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["triangles"] = double(kGridX * kGridY * 2);
}
BENCHMARK(BM_LoadSkinnedModel)->Unit(benchmark::kMillisecond);

void BM_LoadMorphTargets(benchmark::State& state)
{
    BenchFolder folder;
    if (!SaveMorphTargets("targets.xq2morph", Targets()))
    {
        state.SkipWithError("cannot write the morph file");
        return;
    }
    const size_t bytes = FileSize("targets.xq2morph");
    {
        CMorphTargetData warm;
        // The count passed here is the one Targets() writes into the record.
        if (!warm.Load("targets.xq2morph", kMorphVertices))
        {
            state.SkipWithError("the morph file did not load");
            return;
        }
    }
    for (auto _ : state)
    {
        CMorphTargetData data;
        const bool ok = data.Load("targets.xq2morph", kMorphVertices);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(data.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LoadMorphTargets)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
