// The clocks and weights stage: what a chunk may hold, the budget walk's shares against the
// mixers' definition, the clock step against AdvanceClock, and bones mixed alone.
#include "anim/frame_weights.h"
#include "anim/frame_fixtures.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fixtures;

TEST(WeightsJob, ValidateRefusesWhatAChunkCannotHold)
{
    FrameFixture f(70);
    const FRAME_SET set = f.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    struct ROW
    {
        uint32_t first, end;
        uint16_t positions, stride;
        bool valid;
    };
    const ROW rows[] = {
        {0, 51, 8, 64, true},   // 512 slots
        {0, 51, 9, 64, false},  // 576 slots
        {69, 70, 5, 16, true},  // the last bone
        {69, 71, 5, 16, false}, // past the set
        {3, 3, 1, 16, false},   // no bones
        {0, 65, 1, 80, false},  // more than kBones bones
        {0, 20, 1, 16, false},  // a table row shorter than the bones
        {0, 10, 1, 24, false},  // rows not whole vectors of the widest lanes
        {0, 10, 1, 80, false},  // rows longer than a chunk's per-bone arrays
        {0, 1, 32, 16, true},   // 512 slots
        {0, 1, 33, 16, false},  // 528
    };
    for (const ROW& r : rows)
    {
        FRAME_CHUNK_PLAN plan;
        plan.first_bone = r.first;
        plan.end_bone = r.end;
        plan.positions = r.positions;
        plan.stride = r.stride;
        EXPECT_EQ((WEIGHTS_JOB{&set, chunk.get(), &plan, 0.1f}.Validate()), r.valid) << r.first << ".." << r.end;
    }
    EXPECT_FALSE((WEIGHTS_JOB{nullptr, chunk.get(), &f.Plan(0), 0.1f}.Validate()));
    EXPECT_FALSE((WEIGHTS_JOB{&set, chunk.get(), nullptr, 0.1f}.Validate()));
}

// The chunk plans: consecutive bones whose shares fit a chunk, each input's weight in its table,
// and a bone with more inputs than a chunk's walk holds mixed alone.
TEST(WeightsJob, ChunkPlansCoverTheBonesAndHoldTheirWeightsAndInputs)
{
    std::mt19937 rng(1u);
    FrameFixture f(70);
    for (size_t b = 0; b < 70; ++b) // five inputs a bone: at most 96 lanes a chunk
        for (int k = 0; k < 5; ++k)
            f.AddTrack(b, 1 + (b + static_cast<size_t>(k)) % 6, RandomKeys(rng, 3));
    for (int k = 0; k < 33; ++k) // 33 more on bone 69: 38 positions do not fit 16 lanes
        f.AddTrack(69, 1, RandomKeys(rng, 3));
    const FRAME_SET set = f.View();
    EXPECT_TRUE(f.Entry(69).alone);
    EXPECT_FALSE(f.Entry(68).alone);
    uint32_t next = 0;
    for (size_t p = 0; p < f.PlanCount(); ++p)
    {
        const FRAME_CHUNK_PLAN& plan = f.Plan(p);
        EXPECT_EQ(plan.first_bone, next);
        next = plan.end_bone;
        EXPECT_LE(static_cast<size_t>(plan.positions) * plan.stride, FRAME_CHUNK::kSlots);
        EXPECT_EQ(plan.stride % 16, 0u);
        EXPECT_GE(plan.stride, plan.end_bone - plan.first_bone);
        for (uint32_t b = plan.first_bone; b < plan.end_bone; ++b)
            for (size_t j = 0; j < plan.positions; ++j)
            {
                const bool held = !f.Entry(b).alone && j < f.Entry(b).count;
                const size_t slot = plan.lane_weights + j * plan.stride + (b - plan.first_bone);
                EXPECT_EQ(set.lane_weights[slot], held ? set.weight_of[f.Entry(b).first + j] : 0)
                    << "bone " << b << " input " << j;
                const FRAME_INPUT want = held ? f.Input(f.Entry(b).first + j) : FRAME_INPUT{};
                EXPECT_EQ(set.lane_inputs[slot].clock, want.clock) << "bone " << b << " input " << j;
                EXPECT_EQ(set.lane_inputs[slot].graph, want.graph) << "bone " << b << " input " << j;
            }
    }
    EXPECT_EQ(next, 70u);
    EXPECT_TRUE(f.Plan(f.PlanCount() - 1).has_alone);
}

// Inputs in priority order take e = min(remaining, w) out of a budget of 1 while it is not below
// 0; inputs with a weight not above 0 take no share and keep their clocks.
TEST(WeightsJob, BudgetWalkGivesTheMixersShares)
{
    struct ROW
    {
        std::vector<float> weights;
        std::vector<float> shares; // e of each contributing input, in order
        std::vector<int> advanced; // which inputs contribute (their clocks move)
        float unspent;
    };
    const ROW rows[] = {
        {{1.0f}, {1.0f}, {0}, 0.0f},
        {{0.25f}, {0.25f}, {0}, 0.75f},
        {{0.7f, 0.6f, 0.5f}, {0.7f, 0.3f}, {0, 1}, 0.0f}, // the budget runs below 0: the third waits
        {{0.0f, 0.5f, -1.0f, 0.5f}, {0.5f, 0.5f}, {1, 3}, 1.0f}, // a negative weight gives budget back
        {{0.3f, 0.3f}, {0.3f, 0.3f}, {0, 1}, 0.4f},
        {{0.0f, 0.0f}, {}, {}, 1.0f},
        {{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f}, {0, 2}, 0.0f}, // the budget is spent (0), not below it
    };
    std::mt19937 rng(2u);
    for (const ROW& r : rows)
    {
        FrameFixture f(2);
        for (size_t k = 0; k < r.weights.size(); ++k)
        {
            f.Weight(k + 1) = r.weights[k];
            f.AddTrack(1, k + 1, RandomKeys(rng, 4));
        }
        const FRAME_SET set = f.View();
        auto chunk = std::make_unique<FRAME_CHUNK>();
        WEIGHTS_JOB{&set, chunk.get(), &f.Plan(0), 0.25f}.Run();
        const FRAME_CHUNK& c = *chunk;
        EXPECT_EQ(c.contributions[0], 0.0f);
        ASSERT_EQ(c.contributions[1], static_cast<float>(r.shares.size())) << r.weights.size();
        EXPECT_FLOAT_EQ(c.unspent[1], r.unspent);
        ASSERT_EQ(c.sample_count, r.shares.size());
        for (size_t s = 0; s < r.shares.size(); ++s)
        {
            const size_t slot = static_cast<size_t>(r.advanced[s]) * c.stride + 1; // input j of bone 1
            EXPECT_TRUE(c.contributes[slot / 16] >> (slot % 16) & 1u) << "input " << r.advanced[s];
            EXPECT_FLOAT_EQ(c.weight[slot], r.shares[s]);
            EXPECT_EQ(c.inputs[c.samples[s].slot].clock, f.Input(r.advanced[s]).clock);
            EXPECT_EQ(c.samples[s].slot, slot);
        }
        for (size_t j = 0; j < c.positions; ++j) // bone 0 has no inputs; bone 1 only the listed ones
        {
            EXPECT_FALSE(c.contributes[j * c.stride / 16] & 1u);
            const bool listed = std::find(r.advanced.begin(), r.advanced.end(), static_cast<int>(j)) != r.advanced.end();
            EXPECT_EQ((c.contributes[(j * c.stride + 1) / 16] >> ((j * c.stride + 1) % 16) & 1u) != 0, listed);
        }
        for (size_t k = 0; k < r.weights.size(); ++k)
        {
            const bool moved = std::find(r.advanced.begin(), r.advanced.end(), static_cast<int>(k)) != r.advanced.end();
            EXPECT_EQ(set.tracks[k]->GetLocalTime(), moved ? 0.25f : 0.0f) << "input " << k;
        }
    }
}

// The clock step of every state and end mode equals AdvanceClock on a twin track; a track that
// writes nothing takes the value before it.
TEST(WeightsJob, ClockStepEqualsAdvanceClock)
{
    struct ROW
    {
        int state, end_mode;
        float time, speed;
    };
    const ROW rows[] = {
        {CController::ACTIVE, CController::LOOP, 0.5f, 1.0f},   {CController::ACTIVE, CController::LOOP, 2.9f, 1.0f},
        {CController::ACTIVE, CController::STOP, 2.9f, 1.0f},   {CController::ACTIVE, CController::STOP, 3.0f, 0.0f},
        {CController::ACTIVE, CController::RANDOM, 2.9f, 2.0f}, {CController::WAITING, CController::LOOP, 1.0f, 1.0f},
        {CController::FINISHED, CController::STOP, 3.0f, 1.0f}, {CController::SLEEPING, CController::LOOP, 1.0f, 5.0f},
        {CController::ACTIVE, CController::LOOP, 1.0f, -4.0f},
    };
    std::mt19937 rng(3u);
    for (const ROW& r : rows)
    {
        const auto keys = RandomKeys(rng, 4); // 0 to 3 s
        FrameFixture f(1), twin(1);
        f.Weight(1) = twin.Weight(1) = 1.0f;
        for (FrameFixture* x : {&f, &twin})
        {
            CControllerGraph<vec4>& t = x->AddTrack(0, 1, keys);
            t.SetState(r.state);
            t.SetEndMode(r.end_mode);
            t.SetSpeed(r.speed);
            t.Clock().local_time = r.time;
        }
        const FRAME_SET set = f.View(), twin_set = twin.View();
        auto chunk = std::make_unique<FRAME_CHUNK>();
        std::srand(7u);
        WEIGHTS_JOB{&set, chunk.get(), &f.Plan(0), 0.2f}.Run();
        std::srand(7u);
        const bool writes = twin_set.tracks[0]->AdvanceClock(*twin.Input(0).graph, 0.2f);
        EXPECT_EQ(chunk->sample_count, writes ? 1u : 0u) << r.state << " " << r.end_mode;
        EXPECT_EQ(chunk->previous_count, writes ? 0u : 1u);
        EXPECT_TRUE(SameBits(set.tracks[0]->GetLocalTime(), twin_set.tracks[0]->GetLocalTime())) << r.state;
        EXPECT_EQ(set.tracks[0]->GetState(), twin_set.tracks[0]->GetState());
    }
}

// A bone mixed alone is mixed by its walk at its turn: its pose rotation is MixAlone's, and none
// of its inputs contributes to the chunk's blend.
TEST(WeightsJob, BoneMixedAloneTakesItsWalk)
{
    std::mt19937 rng(4u);
    FrameFixture f(3), twin(3);
    const auto a = RandomKeys(rng, 5), b = RandomKeys(rng, 5);
    for (FrameFixture* x : {&f, &twin})
    {
        x->Weight(1) = 0.6f;
        x->Weight(2) = 0.8f;
        x->AddTrack(1, 1, a);
        x->AddTrack(1, 2, b);
        x->Entry(1).alone = true;
    }
    const FRAME_SET set = f.View(), twin_set = twin.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    WEIGHTS_JOB{&set, chunk.get(), &f.Plan(0), 0.3f}.Run();
    const vec4 want = MixAlone(twin_set, 1, 0.3f);
    EXPECT_EQ(chunk->contributions[1], 0.0f);
    const vec4 got = chunk->PoseRotation(1);
    EXPECT_TRUE(SameBits(got, want));
    EXPECT_TRUE(SameBits(f.Results()[1], twin.Results()[1]));
    EXPECT_TRUE(SameBits(f.Bone(1).Rotation(), twin.Bone(1).Rotation()));
}
