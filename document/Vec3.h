#pragma once

#include <cmath>

namespace kestrovane
{
// A position, direction or pivot in some node's inner frame (a ball of radius 12 at the origin).
struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;

    friend bool operator== (const Vec3&, const Vec3&) = default;
};

inline Vec3 operator+ (const Vec3& a, const Vec3& b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
inline Vec3 operator- (const Vec3& a, const Vec3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
inline Vec3 operator- (const Vec3& v)
{
    return { -v.x, -v.y, -v.z };
}
inline Vec3 operator* (const Vec3& v, double s)
{
    return { v.x * s, v.y * s, v.z * s };
}
inline Vec3 operator* (double s, const Vec3& v)
{
    return v * s;
}

inline double dot (const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross (const Vec3& a, const Vec3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline bool isFiniteVector (const Vec3& v)
{
    return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z);
}
inline double vectorLength (const Vec3& v)
{
    return std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z);
}

// Strict: points exactly `distance` apart are not within it.
inline bool isWithinDistance (const Vec3& a, const Vec3& b, double distance)
{
    return distance > vectorLength (a - b);
}

// The unit vector along v, or (0, 0, 0) when v is shorter than 1e-10.
inline Vec3 normalizedVector (const Vec3& v)
{
    const auto length = vectorLength (v);
    return length > 1e-10 ? v * (1.0 / length) : Vec3 {};
}
} // namespace kestrovane
