#pragma once

#include <cmath>

// Three floats, tightly packed: arrays of Vec3 go to OpenGL as vertex arrays.
struct Vec3 {
    float x, y, z;
};
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 must pack as three floats");

// Every operation reads floats, computes in double and rounds each stored
// component to float. Outputs are caller-supplied and returned, so calls nest.
// They are defined here so that the mesh's inner loops can inline them; the
// arithmetic, and so every bit of the results, is the same either way.

inline Vec3& Vec3Add(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.x + (double)b.x);
    out.y = (float)((double)a.y + (double)b.y);
    out.z = (float)((double)a.z + (double)b.z);
    return out;
}

inline Vec3& Vec3Sub(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.x - (double)b.x);
    out.y = (float)((double)a.y - (double)b.y);
    out.z = (float)((double)a.z - (double)b.z);
    return out;
}

inline Vec3& Vec3Scale(float s, const Vec3& v, Vec3& out)
{
    out.x = (float)((double)s * (double)v.x);
    out.y = (float)((double)s * (double)v.y);
    out.z = (float)((double)s * (double)v.z);
    return out;
}

inline double Vec3Dot(const Vec3& a, const Vec3& b)
{
    return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
}

// out must be distinct from a and b.
inline Vec3& Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out)
{
    out.x = (float)((double)a.y * b.z - (double)a.z * b.y);
    out.y = (float)((double)a.z * b.x - (double)a.x * b.z);
    out.z = (float)((double)a.x * b.y - (double)a.y * b.x);
    return out;
}

// No guard against a zero vector: its components come out non-finite.
inline Vec3& Vec3Normalize(const Vec3& v, Vec3& out)
{
    // The reciprocal is rounded to float: it is Vec3Scale's float scalar.
    float inverse = (float)(1.0 / std::sqrt(Vec3Dot(v, v)));
    return Vec3Scale(inverse, v, out);
}

int FloatToInt(float x);
double FloatMod(float a, float b);
