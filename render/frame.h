#pragma once

constexpr double PHASE_STEP = 0.002777777777777778;  // 1/360: one cycle is 360 ticks

// One animation tick: advance the phase, rebuild the tube, draw it and swap.
// Needs the view's GL context current, the quad table built and the camera set.
void DrawFrame();

// The tick's phase arithmetic alone, as DrawFrame applies it.
float NextPhase(float phase);

struct Rgba {
    float red, green, blue, alpha;
};

// The rainbow colour of quad k at the given phase.
Rgba QuadColour(int k, float phase);
