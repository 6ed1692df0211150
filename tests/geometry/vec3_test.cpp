/*
 * Pins down the vector and scalar helpers to the rounding of single steps, because the mesh is
 * compared bit for bit with its reference. ExpectVec allows a few units in the last place; tests
 * of exact rounding use EXPECT_EQ instead.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "geometry/vec3.h"

static void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vec3, CrossFollowsTheRightHand)
{
    Vec3 x = {1, 0, 0}, y = {0, 1, 0}, out;
    ExpectVec(Vec3Cross(x, y, out), 0, 0, 1);
    ExpectVec(Vec3Cross(y, x, out), 0, 0, -1);
}

TEST(Vec3, NormalizeWorksInPlaceAndApart)
{
    Vec3 v = {3, 0, 4}, out;
    ExpectVec(Vec3Normalize(v, out), 0.6f, 0, 0.8f);
    ExpectVec(Vec3Normalize(v, v), 0.6f, 0, 0.8f);
}

TEST(Vec3, NormalizeRoundsTheReciprocalToFloat)
{
    // 1/sqrt(10) as a float is 0x1.43d136p-2, and three times that rounds
    // to 0x1.e5b9d0p-1; 3/sqrt(10) rounded once would be 0x1.e5b9d2p-1.
    Vec3 v = {3, 0, 1}, out;
    Vec3Normalize(v, out);
    // The two candidates are neighbouring floats, which EXPECT_FLOAT_EQ would accept as equal.
    EXPECT_EQ(out.x, 0x1.e5b9d0p-1f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0x1.43d136p-2f);
}

TEST(Vec3, NormalizeOfZeroIsNotFinite)
{
    Vec3 zero = {0, 0, 0}, out;
    Vec3Normalize(zero, out);
    // A zero vector gets no special treatment, so callers that may meet one need their own guard.
    EXPECT_FALSE(std::isfinite(out.x));
}

TEST(Vec3, ArithmeticNestsAndMayAlias)
{
    Vec3 a = {1, 2, 3}, b = {0.5f, -1, 2}, t;
    // t is the output of each call and the input of the next: (1.5, 1, 5), then (1, 2, 3), then
    // doubled.
    ExpectVec(Vec3Scale(2, Vec3Sub(Vec3Add(a, b, t), b, t), t), 2, 4, 6);
    Vec3Add(a, a, a);
    ExpectVec(a, 2, 4, 6);
    EXPECT_DOUBLE_EQ(Vec3Dot(a, b), 1 - 4 + 12);
}

TEST(Scalars, FloatToIntTruncatesTowardZero)
{
    EXPECT_EQ(FloatToInt(2.9f), 2);
    EXPECT_EQ(FloatToInt(-2.9f), -2);
    EXPECT_EQ(FloatToInt(0.99999f), 0);
}

TEST(Scalars, FloatModTruncatesTheDoubleQuotient)
{
    // The remainder keeps the sign of a: -0.25 / 1 truncates to 0 and leaves -0.25, where flooring
    // would give 0.75.
    struct Case {
        float a, b, want;
    } cases[] = {
        {1.0027747f, 1, 0.0027747f},
        {0.9999969f, 1, 0.9999969f},
        {5.5f, 1, 0.5f},
        {-0.25f, 1, -0.25f},
        {7.5f, 2, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR((float)FloatMod(c.a, c.b), c.want, 2e-7) << c.a << " mod " << c.b;
}

TEST(Scalars, FloatModTruncatesBeforeAnyRoundingToFloat)
{
    // 1 / (float)(1/3) is 2.99999997 in double but 3 as a float: truncating
    // the double keeps the remainder positive.
    float third = 1.0f / 3.0f;
    // A quotient of 2 leaves about 0.3333; a quotient of 3 would leave about -3e-8.
    EXPECT_GT(FloatMod(1.0f, third), 0.33);
}
