// A week of frame ticks, and every mesh those ticks can ever show.
//
// The phase is the only state the tick carries, and NextPhase is a pure
// function of it, so once the phase comes back to a value it held before the
// whole sequence repeats. It does: it returns to exactly 0 after PERIOD ticks,
// well inside a week. So the meshes of one period are all the meshes the
// saver will ever build, however long it runs, and each is checked once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "render/frame.h"
#include "render/view_window.h"

constexpr long WEEK_TICKS = 7L * 24 * 60 * 60 * 1000 / FRAME_PERIOD_MS;

// The phases of ticks 1, 2, ... up to and including the first return to 0.
static const std::vector<float>& Period()
{
    static std::vector<float> phases;
    if (phases.empty()) {
        float phase = 0;
        do {
            phase = NextPhase(phase);
            phases.push_back(phase);
        } while (phase != 0 && (long)phases.size() <= WEEK_TICKS);
    }
    return phases;
}

TEST(PhaseWeek, TheWeekRepeatsOnePeriodWhoseCyclesEachStartLower)
{
    const std::vector<float>& period = Period();
    ASSERT_EQ(period.back(), 0.0f) << "no return to 0 within a week";
    const long length = (long)period.size();
    ASSERT_LT(length, WEEK_TICKS / 2) << "a week should cover the period twice at least";

    // Walk the week itself, not the argument above: every tick must be the
    // period's value for that tick.
    float phase = 0, previous = 0, cycleStart = -1;
    long cycleTicks = 0, cycles = 0;
    for (long tick = 0; tick < WEEK_TICKS; ++tick) {
        phase = NextPhase(phase);
        ASSERT_EQ(phase, period[tick % length]) << "tick " << tick + 1;
        ASSERT_TRUE(phase >= 0 && phase < 1) << "tick " << tick + 1 << ": " << phase;
        ++cycleTicks;
        if (phase < previous) {
            ASSERT_TRUE(cycleTicks == 360 || cycleTicks == 361) << "cycle " << cycles;
            if (cycleStart >= 0 && cycleTicks == 360) {
                // A full cycle lands a little short of where it began.
                EXPECT_GT(cycleStart - phase, 2e-6f) << "cycle " << cycles;
                EXPECT_LT(cycleStart - phase, 4e-6f) << "cycle " << cycles;
            } else if (cycleStart >= 0) {
                // The creep has used up a whole step: one tick more, and the
                // start jumps back up by almost a step.
                EXPECT_GT(phase, cycleStart) << "cycle " << cycles;
            }
            cycleStart = phase;
            cycleTicks = 0;
            ++cycles;
        }
        previous = phase;
    }
    EXPECT_GT(cycles, 50000);
}

TEST(PhaseWeek, NoPhaseOfThePeriodRepeatsWithinIt)
{
    std::vector<float> sorted = Period();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    std::printf("one period: %zu ticks, %.1f hours; all its phases differ\n", sorted.size(),
                sorted.size() * FRAME_PERIOD_MS / 3.6e6);
}

// Whether every |v[c]| <= bound; false for NaN and infinities. It compares
// the bit patterns, which order like the magnitudes, so that the scan
// vectorises: it runs over four million meshes.
static bool AllWithin(const float* v, int count, float bound)
{
    int32_t limit, worst = 0;
    std::memcpy(&limit, &bound, sizeof limit);
    for (int c = 0; c < count; ++c) {
        int32_t bits;
        std::memcpy(&bits, &v[c], sizeof bits);
        worst = std::max(worst, bits & 0x7fffffff);
    }
    return worst <= limit;
}

// The period's meshes, split into shards that ctest runs in parallel.
constexpr int SHARDS = 16;

class PeriodMeshes : public testing::TestWithParam<int> {};

TEST_P(PeriodMeshes, AreFiniteAndStayNearTheCore)
{
    const std::vector<float>& period = Period();
    for (size_t t = GetParam(); t < period.size(); t += SHARDS) {
        AnimPhase = period[t];
        BuildTubeVertices();
        // The core circle's radii add up to less than 1.8, the tube's is 0.1.
        ASSERT_TRUE(AllWithin(&TubeVertices[0].x, 3 * VERTEX_COUNT, 2.0f))
            << "phase " << period[t] << " (tick " << t + 1 << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Shard, PeriodMeshes, testing::Range(0, SHARDS));
