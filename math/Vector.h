// CVector, four packed floats used as points, directions and matrix rows, allowed to alias the
// matrix's float array so rows can be handed out in place.
#pragma once

#include <cstddef>
#include <type_traits>

// Four packed floats. Built from three components a vector is a point or
// direction with w = 1; whole-vector arithmetic touches all four components,
// while Length and the transforms look at x, y and z only.
//
// A matrix hands out its rows as vectors laid over its own float array, so
// the compiler is told that a vector may alias plain floats.
struct [[gnu::may_alias]] CVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // All four components zero.
    constexpr CVector() = default;
    constexpr CVector(float X, float Y, float Z) : x(X), y(Y), z(Z), w(1.0f) {}
    constexpr CVector(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}

    // Component 0 to 3; the index is the caller's to keep in range.
    float &operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    CVector &operator+=(const CVector &b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
    CVector &operator-=(const CVector &b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
        return *this;
    }

    // Euclidean length of x, y, z.
    float Length() const;
    // Unit copy with w = 1; a vector whose length is not above 0 (zero or
    // not a number) comes back unchanged, w included.
    CVector Normalized() const;
    // Scales x, y, z to unit length in place and keeps w; does nothing when
    // the length is not above 0.
    void Normalize();
};

static_assert(sizeof(CVector) == 16, "CVector must be four packed floats");
static_assert(std::is_standard_layout_v<CVector>);
static_assert(std::is_trivially_copyable_v<CVector>);
static_assert(offsetof(CVector, x) == 0 && offsetof(CVector, y) == 4 && offsetof(CVector, z) == 8 &&
              offsetof(CVector, w) == 12);

inline CVector operator+(const CVector &a, const CVector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline CVector operator-(const CVector &a, const CVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline CVector operator*(const CVector &a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline CVector operator-(const CVector &a) { return {-a.x, -a.y, -a.z, -a.w}; }

// Cross product of the x, y, z parts, with w = 1.
inline CVector Cross(const CVector &a, const CVector &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
}
