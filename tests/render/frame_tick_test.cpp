/*
 * Checks the phase step of one tick and the colour a quad gets from its number and the phase. The
 * tests call both functions directly, comparing them with fixed values and with each other across
 * a tick.
 */
#include <gtest/gtest.h>

#include "render/frame.h"

TEST(FrameTick, PhaseCreepsDownEachCycle)
{
    float phase = 0;
    phase = NextPhase(phase);
    EXPECT_FLOAT_EQ(phase, 0.0027777778f);
    for (int tick = 2; tick <= 360; ++tick)
        phase = NextPhase(phase);
    // Float steps of about 1/360 leave tick 360 just short of 1, so tick 361 wraps: 0.9999969 +
    // 0.0027778 - 1 = 0.0027747.
    EXPECT_NEAR(phase, 0.9999969f, 1e-7);
    phase = NextPhase(phase);
    EXPECT_NEAR(phase, 0.0027747f, 1e-7);
}

TEST(FrameTick, FirstFrameColoursWalkTheHueWheel)
{
    const float first = 0.0027777778f;
    // Quads 0, 90 and 270 agree: the wheel repeats every 90 quads.
    struct Case {
        int quad;
        float red, green, blue;
    } cases[] = {
        {0, 1, 0.2666667f, 0},  {15, 0.7333333f, 1, 0}, {30, 0, 1, 0.2666667f},
        {45, 0, 0.7333333f, 1}, {60, 0.2666667f, 0, 1}, {75, 1, 0, 0.7333333f},
        {90, 1, 0.2666667f, 0}, {270, 1, 0.2666667f, 0},
    };
    for (const Case& c : cases) {
        Rgba colour = QuadColour(c.quad, first);
        EXPECT_NEAR(colour.red, c.red, 2e-6) << "quad " << c.quad;
        EXPECT_NEAR(colour.green, c.green, 2e-6) << "quad " << c.quad;
        EXPECT_NEAR(colour.blue, c.blue, 2e-6) << "quad " << c.quad;
        EXPECT_EQ(colour.alpha, 1.0f);
    }
}

TEST(FrameTick, ColoursMoveFourQuadsPerTick)
{
    float phase = 0.1f;
    Rgba before = QuadColour(20, phase);
    Rgba after = QuadColour(16, NextPhase(phase));
    EXPECT_NEAR(before.red, after.red, 1e-4);
    EXPECT_NEAR(before.green, after.green, 1e-4);
    EXPECT_NEAR(before.blue, after.blue, 1e-4);
}
