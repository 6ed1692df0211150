/*
 * Computes the phase and the quad colours from their arguments alone, without touching shared
 * state.
 */
#include "render/frame.h"

#include "geometry/vec3.h"

float NextPhase(float phase)
{
    float advanced = (float)((double)phase + PHASE_STEP);
    return (float)FloatMod(advanced, 1.0f);
}

Rgba QuadColour(int k, float phase)
{
    // At phase 0, quad 45 gives h 0.5 and x 3, so case 3 with e 0: cyan.
    float h = (float)(k * 3.0 / 270.0 + (double)(16.0f * phase));
    float x = (float)(6.0 * (double)h);
    float e = (float)FloatMod(x, 1.0f);
    float fall = 1.0f - e;
    switch (FloatToInt(x) % 6) {
    case 0: return {1, e, 0, 1};
    case 1: return {fall, 1, 0, 1};
    case 2: return {0, 1, e, 1};
    case 3: return {0, fall, 1, 1};
    case 4: return {e, 0, 1, 1};
    default: return {1, 0, fall, 1};
    }
}
