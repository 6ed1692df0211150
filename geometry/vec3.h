#pragma once

// Three floats, tightly packed: arrays of Vec3 go to OpenGL as vertex arrays.
struct Vec3 {
    float x, y, z;
};

// Every operation reads floats, computes in double and rounds each stored
// component to float. Outputs are caller-supplied and returned, so calls nest.
Vec3& Vec3Add(const Vec3& a, const Vec3& b, Vec3& out);
Vec3& Vec3Sub(const Vec3& a, const Vec3& b, Vec3& out);
Vec3& Vec3Scale(float s, const Vec3& v, Vec3& out);
double Vec3Dot(const Vec3& a, const Vec3& b);
// out must be distinct from a and b.
Vec3& Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out);
// No guard against a zero vector: its components come out non-finite.
Vec3& Vec3Normalize(const Vec3& v, Vec3& out);

int FloatToInt(float x);
double FloatMod(float a, float b);
