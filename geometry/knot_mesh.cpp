#include "geometry/knot_mesh.h"

#include <cmath>

#include "geometry/anim_phase.h"

Vec3 TubeVertices[VERTEX_COUNT];
uint32_t QuadIndices[QUAD_COUNT * 4];

void BuildQuadIndices()
{
    // One helical strip: the last sample of a ring joins the next ring, and
    // the wrap joins the last ring to the first.
    static const uint32_t corner[4] = {0, 1, CURVE_SAMPLES + 1, CURVE_SAMPLES};
    for (uint32_t c = 0; c < (uint32_t)QUAD_COUNT; ++c)
        for (int k = 0; k < 4; ++k)
            QuadIndices[4 * c + k] = (c + corner[k]) % VERTEX_COUNT;
}

static Vec3& AnyNormalAcross(const Vec3& tangent, Vec3& out)
{
    // Cross the tangent with the axis it leans on least.
    double ax = std::fabs(tangent.x), ay = std::fabs(tangent.y), az = std::fabs(tangent.z);
    Vec3 axis = {0, 0, 0};
    if (ax <= ay && ax <= az)
        axis.x = 1;
    else if (ay <= az)
        axis.y = 1;
    else
        axis.z = 1;
    Vec3 across;
    return Vec3Normalize(Vec3Cross(tangent, axis, across), out);
}

Vec3& PrincipalNormal(const Vec3& d1, const Vec3& d2, const Vec3& tangent, Vec3& out)
{
    Vec3 o, u;
    Vec3Scale((float)Vec3Dot(d1, d2), d1, o);
    Vec3Scale((float)Vec3Dot(d1, d1), d2, u);
    Vec3Sub(u, o, out);
    float inverse = (float)(1.0 / std::sqrt(Vec3Dot(out, out)));
    if (!std::isfinite(inverse))
        return AnyNormalAcross(tangent, out);
    return Vec3Scale(inverse, out, out);
}

// The angles of the rings and of the curve's samples do not depend on the
// phase, so their sines and cosines are worked out once.
struct AngleTable {
    float ringCos[RING_SEGMENTS], ringSin[RING_SEGMENTS];
    double cosS[CURVE_SAMPLES], sinS[CURVE_SAMPLES], cosA[CURVE_SAMPLES], sinA[CURVE_SAMPLES];
};

static AngleTable MakeAngleTable()
{
    AngleTable t;
    for (int i = 0; i < RING_SEGMENTS; ++i) {
        float theta = (float)(i * (2.0 * M_PI) / RING_SEGMENTS);
        t.ringCos[i] = (float)std::cos((double)theta);
        t.ringSin[i] = (float)std::sin((double)theta);
    }
    for (int j = 0; j < CURVE_SAMPLES; ++j) {
        float s = (float)(j * CURVE_RANGE / CURVE_SAMPLES);
        double a = (double)KNOT_RATIO * (double)s;
        t.cosS[j] = std::cos((double)s);
        t.sinS[j] = std::sin((double)s);
        t.cosA[j] = std::cos(a);
        t.sinA[j] = std::sin(a);
    }
    return t;
}

static const AngleTable& Angles()
{
    static const AngleTable table = MakeAngleTable();
    return table;
}

void EvaluateCurveFrame(float major, float minor, int j, CurveFrame& frame)
{
    const double p = KNOT_RATIO, R = major, r = minor;
    const AngleTable& t = Angles();
    double cs = t.cosS[j], ss = t.sinS[j], ca = t.cosA[j], sa = t.sinA[j];
    double wide = R + r * ca;
    double deep = R + (p * p + 1.0) * r * ca;

    Vec3 d1, d2;
    frame.point = {(float)(cs * wide), (float)(ss * wide), (float)(r * sa)};
    d1 = {(float)(-ss * wide - cs * p * r * sa), (float)(cs * wide - ss * p * r * sa),
          (float)(p * r * ca)};
    d2 = {(float)(2.0 * p * r * sa * ss - cs * deep), (float)(-2.0 * p * r * sa * cs - ss * deep),
          (float)(-p * p * r * sa)};

    Vec3Normalize(d1, frame.tangent);
    PrincipalNormal(d1, d2, frame.tangent, frame.normal);
    Vec3Cross(frame.tangent, frame.normal, frame.binormal);
}

void BuildTubeVertices()
{
    // The frame depends only on the sample, so it is computed once per
    // sample and shared by the twelve rings.
    double turn = 2.0 * M_PI * (double)AnimPhase;
    float major = (float)std::cos(turn);
    float minor = (float)std::sin(turn + MINOR_PHASE_OFFSET);
    const AngleTable& t = Angles();

    for (int j = 0; j < CURVE_SAMPLES; ++j) {
        CurveFrame f;
        EvaluateCurveFrame(major, minor, j, f);
        for (int i = 0; i < RING_SEGMENTS; ++i) {
            Vec3 along, across, w;
            Vec3Add(Vec3Scale(t.ringCos[i], f.normal, along),
                    Vec3Scale(t.ringSin[i], f.binormal, across), w);
            Vec3Add(f.point, Vec3Scale(TUBE_RADIUS, w, w), TubeVertices[i * CURVE_SAMPLES + j]);
        }
    }
}
