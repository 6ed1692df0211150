#pragma once

#include <cstdint>

#include "geometry/vec3.h"

constexpr int RING_SEGMENTS = 12;
constexpr int CURVE_SAMPLES = 270;
constexpr int VERTEX_COUNT = RING_SEGMENTS * CURVE_SAMPLES;
constexpr int QUAD_COUNT = VERTEX_COUNT;
constexpr float KNOT_RATIO = 3.6666667f;  // the float nearest 11/3
static_assert(KNOT_RATIO == (float)(11.0 / 3.0), "the literal must round to the float nearest 11/3");
constexpr float TUBE_RADIUS = 0.1f;
constexpr double CURVE_RANGE = 18.84955592153876;    // 6 pi: three turns about z
constexpr double MINOR_PHASE_OFFSET = 0.5235987755982988;  // pi / 6

// Vertex of ring i and curve sample j lives at i * CURVE_SAMPLES + j.
extern Vec3 TubeVertices[VERTEX_COUNT];
// Quad k holds entries 4k .. 4k+3.
extern uint32_t QuadIndices[QUAD_COUNT * 4];

void BuildQuadIndices();
// Rebuilds every vertex for AnimPhase.
void BuildTubeVertices();

// The moving frame of one curve sample.
struct CurveFrame {
    Vec3 point, tangent, normal, binormal;
};

// The curve's point, derivatives and frame at sample j for the knot radii
// major and minor.
void EvaluateCurveFrame(float major, float minor, int j, CurveFrame& frame);

// Unit principal normal from the curve's first two derivatives. Where their
// perpendicular part is too short to invert, any unit vector across the
// tangent stands in, so the mesh never holds a non-finite vertex.
Vec3& PrincipalNormal(const Vec3& d1, const Vec3& d2, const Vec3& tangent, Vec3& out);
