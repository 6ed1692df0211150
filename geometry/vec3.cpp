#include "geometry/vec3.h"

#include <cmath>

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 must pack as three floats");

Vec3& Vec3Add(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.x + (double)b.x);
    out.y = (float)((double)a.y + (double)b.y);
    out.z = (float)((double)a.z + (double)b.z);
    return out;
}

Vec3& Vec3Sub(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.x - (double)b.x);
    out.y = (float)((double)a.y - (double)b.y);
    out.z = (float)((double)a.z - (double)b.z);
    return out;
}

Vec3& Vec3Scale(float s, const Vec3& v, Vec3& out)
{
    out.x = (float)((double)s * (double)v.x);
    out.y = (float)((double)s * (double)v.y);
    out.z = (float)((double)s * (double)v.z);
    return out;
}

double Vec3Dot(const Vec3& a, const Vec3& b)
{
    return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
}

Vec3& Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.y * b.z - (double)a.z * b.y);
    out.y = (float)((double)a.z * b.x - (double)a.x * b.z);
    out.z = (float)((double)a.x * b.y - (double)a.y * b.x);
    return out;
}

Vec3& Vec3Normalize(const Vec3& v, Vec3& out)
{
    // The reciprocal is rounded to float: it is Vec3Scale's float scalar.
    float inverse = (float)(1.0 / std::sqrt(Vec3Dot(v, v)));
    return Vec3Scale(inverse, v, out);
}

int FloatToInt(float x)
{
    return (int)x;
}

double FloatMod(float a, float b)
{
    // The double quotient is truncated as it stands, never rounded to float.
    double quotient = std::trunc((double)a / (double)b);
    return (double)a - (double)b * quotient;
}
