// The mesh rebuild against the per-vertex evaluation it must equal.
#include <cstdio>
#include <cstring>

#include "bench/bench_clock.h"
#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "render/frame.h"
#include "tests/support/knot_reference.h"

// These live at file scope because MedianMicros calls a plain function that takes no arguments.
static Vec3 Reference[VERTEX_COUNT];
// Separate from AnimPhase, so timing one builder does not move the phase of the other.
static float ReferencePhase;

static void BuildShared()
{
    AnimPhase = NextPhase(AnimPhase);
    BuildTubeVertices();
}

static void BuildPerVertex()
{
    ReferencePhase = NextPhase(ReferencePhase);
    BuildReferenceVertices(ReferencePhase, Reference);
}

// The phases of the saver's first cycle, tick by tick, as it draws them.
static int DifferingPhasesOfFirstCycle(int* phases)
{
    int differing = 0;
    float phase = 0;
    *phases = 0;
    // Early phases are below one half and would end the loop at once, so the count of 360 holds it
    // open.
    do {
        phase = NextPhase(phase);
        AnimPhase = phase;
        BuildTubeVertices();
        BuildReferenceVertices(phase, Reference);
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as a difference.
        if (std::memcmp(TubeVertices, Reference, sizeof Reference) != 0) {
            std::printf("  phase %.9g: mesh differs from the per-vertex evaluation\n", phase);
            ++differing;
        }
        ++*phases;
    } while (*phases < 360 || phase > 0.5f);  // to the wrap after tick 360
    return differing;
}

int main()
{
    int phases;
    int differing = DifferingPhasesOfFirstCycle(&phases);
    std::printf("mesh vs per-vertex evaluation, to the bit, over the %d phases of the first cycle: %s\n",
                phases, differing ? "DIFFERENT" : "equal");

    // The check above leaves AnimPhase at the end of its run, so both timings are put back to the
    // same starting phase.
    AnimPhase = 0;
    ReferencePhase = 0;
    double shared = MedianMicros(BuildShared);
    double perVertex = MedianMicros(BuildPerVertex);
    std::printf("  BuildTubeVertices           %9.1f us\n", shared);
    std::printf("  per-vertex evaluation       %9.1f us\n", perVertex);
    std::printf("  ratio                       %9.1f x   (goal >= 15x: %s)\n", perVertex / shared,
                perVertex / shared >= 15 ? "met" : "NOT met");
    // Only a difference in the mesh fails the run; a missed speed goal is printed but still exits
    // with 0.
    return differing ? 1 : 0;
}
