// Comparisons and printing for the math tests, with tolerances absolute up to 1 and relative above
// so one figure serves unit axes and pixel coordinates.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>

#include "math/Matrix.h"
#include "math/Vector.h"

// Comparisons for the math tests. Tolerances are absolute for values up to 1
// and relative above, so one figure serves unit axes and pixel coordinates.
namespace mathtest {

inline bool Close(float actual, float expected, float tolerance)
{
    return std::fabs(actual - expected) <= tolerance * std::max(1.0f, std::fabs(expected));
}

inline std::string Show(const CVector &v)
{
    std::ostringstream out;
    out.precision(9);
    out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    return out.str();
}

inline std::string Show(const CMatrix &m)
{
    std::ostringstream out;
    out.precision(9);
    for (int i = 0; i < 4; ++i) {
        out << "\n  ";
        for (int j = 0; j < 4; ++j)
            out << m.m[4 * i + j] << (j < 3 ? ", " : "");
    }
    return out.str();
}

// Expected matrix given as its sixteen elements in memory order.
struct Elements {
    float e[16];
    Elements(std::initializer_list<float> values)
    {
        std::fill(e, e + 16, 0.0f);
        std::copy(values.begin(), values.end(), e);
    }
    Elements(const CMatrix &m) { std::copy(m.m, m.m + 16, e); }
};

// Only the named elements; every other one must be 0.
inline Elements Sparse(std::initializer_list<std::pair<int, float>> entries)
{
    Elements r{};
    for (const auto &[index, value] : entries)
        r.e[index] = value;
    return r;
}

inline testing::AssertionResult MatrixNear(const CMatrix &actual, const Elements &expected, float tolerance = 1e-5f)
{
    for (int k = 0; k < 16; ++k)
        if (!Close(actual.m[k], expected.e[k], tolerance)) {
            CMatrix e;
            std::copy(expected.e, expected.e + 16, e.m);
            return testing::AssertionFailure() << "element m[" << k << "] is " << actual.m[k] << ", expected "
                                               << expected.e[k] << "\nactual:" << Show(actual)
                                               << "\nexpected:" << Show(e);
        }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult VectorNear(const CVector &actual, const CVector &expected, float tolerance = 1e-5f)
{
    for (int k = 0; k < 4; ++k)
        if (!Close(actual[k], expected[k], tolerance))
            return testing::AssertionFailure() << "component " << k << " of " << Show(actual) << ", expected "
                                               << Show(expected);
    return testing::AssertionSuccess();
}

// Only x, y, z are compared.
inline testing::AssertionResult PointNear(const CVector &actual, const CVector &expected, float tolerance = 1e-5f)
{
    return VectorNear(CVector(actual.x, actual.y, actual.z, 0.0f), CVector(expected.x, expected.y, expected.z, 0.0f),
                      tolerance);
}

} // namespace mathtest
