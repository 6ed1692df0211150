/*
 * Computes the knot's vertices straight from the curve's formula, one at a time: a point on the
 * curve, a frame from its first two derivatives, then a step of the tube's radius outwards.
 */
#include "tests/support/knot_reference.h"

#include <cmath>

#include "geometry/knot_mesh.h"

Vec3 ReferenceVertex(float phase, int i, int j)
{
    // Rounded to float and widened again, so later double arithmetic starts from single-precision
    // radii. At phase 0, R is 1 and r about 0.5.
    double R = (float)std::cos(2.0 * M_PI * (double)phase);
    double r = (float)std::sin(2.0 * M_PI * (double)phase + M_PI / 6.0);
    float theta = (float)(i * 2.0 * M_PI / 12.0);
    // The 270 steps span 6π, three turns about the axis; j = 90 is one full turn.
    float s = (float)(j * 6.0 * M_PI / 270.0);
    double p = KNOT_RATIO;
    double a = p * (double)s;

    Vec3 P = {(float)(std::cos((double)s) * (R + r * std::cos(a))),
              (float)(std::sin((double)s) * (R + r * std::cos(a))), (float)(r * std::sin(a))};
    Vec3 D1 = {(float)(-std::sin((double)s) * (R + r * std::cos(a)) -
                       std::cos((double)s) * p * r * std::sin(a)),
               (float)(std::cos((double)s) * (R + r * std::cos(a)) -
                       std::sin((double)s) * p * r * std::sin(a)),
               (float)(p * r * std::cos(a))};
    Vec3 D2 = {(float)(2 * p * r * std::sin(a) * std::sin((double)s) -
                       std::cos((double)s) * (R + (p * p + 1) * r * std::cos(a))),
               (float)(-2 * p * r * std::sin(a) * std::cos((double)s) -
                       std::sin((double)s) * (R + (p * p + 1) * r * std::cos(a))),
               (float)(-p * p * r * std::sin(a))};

    Vec3 T, O, U, N, B, d, w1, w2, W, out;
    Vec3Normalize(D1, T);
    Vec3Scale((float)Vec3Dot(D1, D2), D1, O);
    // U minus O is the part of D2 perpendicular to D1, scaled by D1·D1. That avoids a division,
    // and normalising removes the factor.
    Vec3Scale((float)Vec3Dot(D1, D1), D2, U);
    Vec3Normalize(Vec3Sub(U, O, d), N);
    Vec3Cross(T, N, B);
    // At i = 0 the offset points along N, at i = 3, a quarter turn, along B.
    Vec3Add(Vec3Scale((float)std::cos((double)theta), N, w1),
            Vec3Scale((float)std::sin((double)theta), B, w2), W);
    return Vec3Add(P, Vec3Scale(TUBE_RADIUS, W, W), out);
}

void BuildReferenceVertices(float phase, Vec3* out)
{
    for (int i = 0; i < RING_SEGMENTS; ++i)
        for (int j = 0; j < CURVE_SAMPLES; ++j)
            out[i * CURVE_SAMPLES + j] = ReferenceVertex(phase, i, j);
}
