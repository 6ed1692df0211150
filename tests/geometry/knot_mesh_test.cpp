/*
 * Checks the knot's tube mesh against fixed values, against the curve it surrounds and, bit for
 * bit, against a separately built reference. BuildAt passes the phase through the global AnimPhase
 * and refills the shared TubeVertices, so a check has to follow the build it is about. The last
 * two tests bypass the mesh and hand PrincipalNormal derivatives directly: first degenerate ones,
 * then those of curves whose normal is known.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "tests/support/knot_reference.h"

static void ExpectNear(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 5e-7);
    EXPECT_NEAR(v.y, y, 5e-7);
    EXPECT_NEAR(v.z, z, 5e-7);
}

static void BuildAt(float phase)
{
    AnimPhase = phase;
    BuildTubeVertices();
}

// Quad q joins vertices q, q + 1, q + 271 and q + 270, modulo 3240. Quad 269 runs on into vertex
// 270, the start of the next row, instead of wrapping to 0; that makes the rows one strip. Quad
// 3239 closes it: 3240 becomes 0 and 3510 becomes 270.
TEST(KnotMesh, QuadTableIsOneClosedHelicalStrip)
{
    BuildQuadIndices();
    struct Case {
        int quad;
        uint32_t v[4];
    } cases[] = {
        {0, {0, 1, 271, 270}},
        {269, {269, 270, 540, 539}},
        {3239, {3239, 0, 270, 269}},
        {300, {300, 301, 571, 570}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(QuadIndices[4 * c.quad + k], c.v[k]) << "quad " << c.quad;
}

TEST(KnotMesh, VerticesAtKnownPhases)
{
    // Vertex i * 270 + j is step i around the tube at curve sample j. At phase 0 sample 0 lies at
    // x = 1 + 0.5 = 1.5 and the tube radius is 0.1, so step 0 gives 1.4, step 6 (1620) gives 1.6,
    // and step 3 (810) keeps 1.5 with its offset in y and z.
    BuildAt(0.0f);
    ExpectNear(TubeVertices[0], 1.4f, 0, 0);
    ExpectNear(TubeVertices[270], 1.4133974f, -0.0386979f, 0.0316619f);
    ExpectNear(TubeVertices[810], 1.5f, -0.0773957f, 0.0633238f);
    ExpectNear(TubeVertices[1620], 1.6f, 0, 0);
    ExpectNear(TubeVertices[135], -0.6f, 0, 0);

    BuildAt(0.25f);
    ExpectNear(TubeVertices[0], 0.7660254f, 0, 0);
    ExpectNear(TubeVertices[810], 0.8660254f, -0.0964764f, 0.0263117f);

    BuildAt(0.5f);
    ExpectNear(TubeVertices[0], -1.4f, 0, 0);
}

TEST(KnotMesh, EveryVertexSitsOneRadiusFromTheCurve)
{
    BuildAt(0.1f);
    CurveFrame f;
    float R = (float)std::cos(2 * M_PI * 0.1f), r = (float)std::sin(2 * M_PI * 0.1f + M_PI / 6);
    for (int j = 0; j < CURVE_SAMPLES; j += 17) {
        EvaluateCurveFrame(R, r, j, f);
        for (int i = 0; i < RING_SEGMENTS; ++i) {
            Vec3 d;
            Vec3Sub(TubeVertices[i * CURVE_SAMPLES + j], f.point, d);
            EXPECT_NEAR(std::sqrt(Vec3Dot(d, d)), TUBE_RADIUS, 1e-6);
            // Distance alone would also pass a tilted ring; this holds the offset perpendicular to
            // the curve.
            EXPECT_NEAR(Vec3Dot(d, f.tangent), 0, 1e-6);
        }
    }
}

// Returns 0 or 1, not a count. Bytes are compared, so 0.0 against -0.0 already differs.
static int DifferingVertices(float phase)
{
    static Vec3 reference[VERTEX_COUNT];
    BuildAt(phase);
    BuildReferenceVertices(phase, reference);
    return std::memcmp(TubeVertices, reference, sizeof reference) == 0 ? 0 : 1;
}

TEST(KnotMesh, SharedFrameEqualsPerVertexEvaluationToTheBit)
{
    for (int k = 0; k < 360; ++k)
        ASSERT_EQ(DifferingVertices((float)(k / 360.0)), 0) << "phase " << k << "/360";
    // The shortest principal normal met among float phases: still unguarded.
    ASSERT_EQ(DifferingVertices(0.40745398f), 0);
}

TEST(PrincipalNormal, StaysFiniteWhereTheCurveLosesItsCurvature)
{
    Vec3 t = {0, 0, 1};
    // Squared in float, 1e-30 underflows to zero, so the squared length vanishes though the vector
    // does not.
    Vec3 tiny = {1e-30f, 0, 0};
    struct Case {
        const char* what;
        Vec3 d1, d2;
    } cases[] = {
        {"no second derivative", {0, 0, 2}, {0, 0, 0}},
        {"second derivative along the tangent", {0, 0, 2}, {0, 0, 5}},
        {"perpendicular part too short to invert", {0, 0, 1}, tiny},
    };
    for (const Case& c : cases) {
        Vec3 n;
        PrincipalNormal(c.d1, c.d2, t, n);
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << c.what;
        EXPECT_NEAR(Vec3Dot(n, n), 1, 1e-6) << c.what;
        EXPECT_NEAR(Vec3Dot(n, t), 0, 1e-6) << c.what;
    }
}

// Circles and helices have known principal normals: towards the axis. And
// the normal belongs to the curve, not to its parameter: running along it
// faster, or speeding up, changes the derivatives but not the normal. (To
// the bit, the mesh's normals are checked against the reference mesh.)
TEST(PrincipalNormal, PointsToTheAxisOfCirclesAndHelicesAtAnySpeed)
{
    struct Curve {
        const char* what;
        double radius, rise, angle;  // (r cos a, r sin a, rise a)
    } curves[] = {
        {"circle", 2, 0, 0.7},
        {"helix", 1.5, 0.8, 2.1},
        {"steep helix", 0.3, 4, -1.2},
    };
    for (const Curve& c : curves) {
        for (double speed : {1.0, 3.5, 0.5}) {
            for (double speedUp : {0.0, -0.5, 1.5}) {
                SCOPED_TRACE(std::string(c.what) + " speed " + std::to_string(speed) +
                             " speeding up " + std::to_string(speedUp));
                double cs = std::cos(c.angle), sn = std::sin(c.angle);
                // Reparametrised: d1' = s d1, d2' = s^2 d2 + s' d1.
                Vec3 d1 = {(float)(-c.radius * sn * speed), (float)(c.radius * cs * speed),
                           (float)(c.rise * speed)};
                // For the steep helix at speed 0.5, speeding up 1.5, only 0.25 * 0.3 = 0.075
                // points to the axis, against about 6.02 along the tangent.
                Vec3 d2 = {(float)(-c.radius * cs * speed * speed - c.radius * sn * speedUp),
                           (float)(-c.radius * sn * speed * speed + c.radius * cs * speedUp),
                           (float)(c.rise * speedUp)};
                Vec3 t, n;
                Vec3Normalize(d1, t);
                PrincipalNormal(d1, d2, t, n);
                // Float cancellation where speeding up dominates costs a few
                // units in the sixth place.
                EXPECT_NEAR(n.x, -cs, 1e-5);
                EXPECT_NEAR(n.y, -sn, 1e-5);
                EXPECT_NEAR(n.z, 0, 1e-5);
            }
        }
    }
}
