// Tests of vector and matrix arithmetic: normalisation, products and transforms, the builders, and
// inverses of invertible and singular matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MathExpect.h"
#include "math/Camera.h"
#include "math/Matrix.h"
#include "math/Vector.h"

using namespace mathtest;

namespace {

constexpr float HalfPi = 1.5707964f;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

} // namespace

TEST(Vector, NormalizedAndNormalizeHandleLengthAndW)
{
    struct Case {
        const char *name;
        CVector input;
        CVector normalized;
        CVector normalizedInPlace;
    };
    const Case cases[] = {
        {"zero keeps its w", {0, 0, 0, 5}, {0, 0, 0, 5}, {0, 0, 0, 5}},
        {"copy sets w to 1", {3, 0, 4, 7}, {0.6f, 0, 0.8f, 1}, {0.6f, 0, 0.8f, 7}},
        {"in place keeps w 0", {3, 0, 4, 0}, {0.6f, 0, 0.8f, 1}, {0.6f, 0, 0.8f, 0}},
        {"length ignores w", {0, -2, 0, 100}, {0, -1, 0, 1}, {0, -1, 0, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(VectorNear(c.input.Normalized(), c.normalized));
        CVector v = c.input;
        v.Normalize();
        EXPECT_TRUE(VectorNear(v, c.normalizedInPlace));
    }

    // A length that is not a number is not above 0: the vector stays as it is.
    const CVector nan(NaN, 1, 2, 3);
    const CVector copy = nan.Normalized();
    EXPECT_TRUE(std::isnan(copy.x));
    EXPECT_EQ(copy.y, 1);
    EXPECT_EQ(copy.w, 3);
}

TEST(Vector, ArithmeticCrossAndIndexing)
{
    const CVector a(1, 2, 3, 4), b(10, 20, 30, 40);
    EXPECT_TRUE(VectorNear(a + b, {11, 22, 33, 44}));
    EXPECT_TRUE(VectorNear(b - a, {9, 18, 27, 36}));
    EXPECT_TRUE(VectorNear(a * 2.0f, {2, 4, 6, 8}));
    EXPECT_TRUE(VectorNear(-a, {-1, -2, -3, -4}));
    CVector c = a;
    c += b;
    c -= CVector(1, 1, 1, 1);
    EXPECT_TRUE(VectorNear(c, {10, 21, 32, 43}));
    EXPECT_EQ(CVector(1, 2, 3).w, 1.0f);

    c[2] = 7;
    EXPECT_EQ(c.z, 7);
    EXPECT_EQ(a[3], 4);

    EXPECT_TRUE(VectorNear(Cross({1, 0, 0, 9}, {0, 1, 0, 9}), {0, 0, 1, 1}));
    EXPECT_TRUE(VectorNear(Cross({1, 2, 3}, {2, 4, 6}), {0, 0, 0, 1})) << "parallel vectors";
    EXPECT_FLOAT_EQ(CVector(2, 3, 6, 100).Length(), 7.0f);
}

TEST(Matrix, Builders)
{
    struct Case {
        const char *name;
        CMatrix actual;
        Elements expected;
    };
    const Case cases[] = {
        {"identity", IdentityMatrix, Sparse({{0, 1}, {5, 1}, {10, 1}, {15, 1}})},
        {"translation ignores w", MakeTranslation({1, 2, 3, 9}),
         Sparse({{0, 1}, {5, 1}, {10, 1}, {12, 1}, {13, 2}, {14, 3}, {15, 1}})},
        {"rotation +90 about y", MakeRotation(HalfPi, {0, 1, 0}), Sparse({{2, -1}, {5, 1}, {8, 1}, {15, 1}})},
        {"rotation +90 about x", MakeRotation(HalfPi, {1, 0, 0}), Sparse({{0, 1}, {6, 1}, {9, -1}, {15, 1}})},
        {"rotation by pi about a doubled axis", MakeRotation(3.14159265f, {0, 0, 2}),
         Sparse({{0, -1}, {5, -1}, {10, 7}, {15, 1}})},
        {"perspective 55", MakePerspective(55, 1, 0.1f, 100),
         Sparse({{0, 1.703932f}, {5, 1.703932f}, {10, -1.002002f}, {11, -1}, {14, -0.2002002f}})},
        {"perspective 90 aspect 2", MakePerspective(90, 2, 1, 3),
         Sparse({{0, 0.35355339f}, {5, 0.70710678f}, {10, -2}, {11, -1}, {14, -3}})},
        {"orthographic symmetric", MakeOrthographic(-2, 2, -0.5f, 0.5f, -10, 10),
         Sparse({{0, 0.5f}, {5, 2}, {10, -0.1f}, {15, 1}})},
        {"orthographic offset", MakeOrthographic(0, 4, 0, 2, 1, 3),
         Sparse({{0, 0.5f}, {5, 1}, {10, -1}, {12, -1}, {13, -1}, {14, -2}, {15, 1}})},
        {"look-at along -z is identity", MakeLookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0}),
         Sparse({{0, 1}, {5, 1}, {10, 1}, {15, 1}})},
        {"look-at from +x to origin", MakeLookAt({5, 0, 0}, {0, 0, 0}, {0, 1, 0}),
         Sparse({{2, 1}, {5, 1}, {8, -1}, {14, -5}, {15, 1}})},
        // Outside their limits the projection builders give the identity.
        {"perspective field of view 0", MakePerspective(0, 1, 0.1f, 100), IdentityMatrix},
        {"perspective field of view 180", MakePerspective(180, 1, 0.1f, 100), IdentityMatrix},
        {"perspective field of view NaN", MakePerspective(NaN, 1, 0.1f, 100), IdentityMatrix},
        {"perspective aspect 0", MakePerspective(55, 0, 0.1f, 100), IdentityMatrix},
        {"perspective near = far", MakePerspective(55, 1, 5, 5), IdentityMatrix},
        {"orthographic right = left", MakeOrthographic(1, 1, -1, 1, -1, 1), IdentityMatrix},
        {"orthographic top = bottom", MakeOrthographic(-1, 1, 2, 2, -1, 1), IdentityMatrix},
        {"orthographic far = near", MakeOrthographic(-1, 1, -1, 1, 0, 0), IdentityMatrix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.actual, c.expected));
    }
    // The focal factor is cos/tan of the half angle, not the cotangent
    // (1.920982 for 55 degrees).
    EXPECT_NEAR(MakePerspective(55, 1, 0.1f, 100).m[5], 1.703932f, 1e-6f);
}

TEST(Matrix, ProductsAndTransforms)
{
    // A turn of +90 degrees about y takes -z to -x (counter-clockwise seen from above).
    const CMatrix turn = MakeRotation(HalfPi, {0, 1, 0});
    EXPECT_TRUE(PointNear(turn.TransformPoint({0, 0, -1}), {-1, 0, 0}));

    // A x B applies A first: translate then turn, or turn then translate.
    const CMatrix move = MakeTranslation({1, 0, 0});
    EXPECT_TRUE(VectorNear((move * turn).TransformPoint({0, 0, -1}), {-1, 0, -1, 1}));
    EXPECT_TRUE(VectorNear((turn * move).TransformPoint({0, 0, -1}), {0, 0, 0, 1}));

    struct Case {
        const char *name;
        CVector actual;
        CVector expected;
    };
    const CMatrix affine = MakeTranslation({10, 20, 30}) * MakeRotation(0.5f, {0, 0, 1});
    const CMatrix projective(CVector(1, 2, 3, 4), CVector(5, 6, 7, 8), CVector(9, 10, 11, 12),
                             CVector(13, 14, 15, 16));
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const Case cases[] = {
        {"point ignores w", affine.TransformPoint({1, 0, 0, 7}),
         {10 * c - 20 * s + c, 10 * s + 20 * c + s, 30, 1}},
        {"direction ignores translation", affine.TransformDirection({1, 0, 0, 7}), {c, s, 0, 1}},
        {"point does not divide by column 3", projective.TransformPoint({1, 1, 1, 0}), {28, 32, 36, 1}},
        {"full product uses and keeps w", CVector(1, 1, 1, 0) * projective, {15, 18, 21, 24}},
        {"full product with w 1", CVector(1, 0, 0, 1) * projective, {14, 16, 18, 20}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(VectorNear(k.actual, k.expected, 2e-6f));
    }

    // Rows are vectors over the matrix's own memory.
    CMatrix m = projective;
    m[2] = CVector(-1, -2, -3, -4);
    m[3].w = 99;
    EXPECT_EQ(m.m[8], -1);
    EXPECT_EQ(m.m[11], -4);
    EXPECT_EQ(m.m[15], 99);
    EXPECT_TRUE(VectorNear(projective[1], {5, 6, 7, 8}));
}

TEST(Matrix, InverseGivesIdentityForInvertibleMatrices)
{
    CCamera wall;
    wall.SetPosition({0, 0, 4});
    wall.Yaw(-0.8726646f);
    CCamera orbiting;
    orbiting.SetPositionAndDirection({3, -2, 7}, {-0.3f, 0.4f, -1});
    orbiting.SetDepthRange(0.5f, 500);

    struct Case {
        const char *name;
        CMatrix m;
    };
    const Case cases[] = {
        {"identity", IdentityMatrix},
        {"rotation about a slanted unit axis", MakeRotation(1.1f, CVector(1, 2, 2) * (1.0f / 3.0f))},
        {"rotation then translation", MakeRotation(-2.5f, {0, 1, 0}) * MakeTranslation({4, -5, 6})},
        {"scaling", CMatrix({2, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, -8, 0}, {0, 0, 0, 1})},
        {"perspective", MakePerspective(55, 1.333f, 0.1f, 100)},
        {"orthographic", MakeOrthographic(-3, 5, -1, 2, -10, 10)},
        {"look-at", MakeLookAt({1, 2, 3}, {-4, 0, 1}, {0, 1, 0})},
        {"look-at x perspective", MakeLookAt({1, 2, 3}, {-4, 0, 1}, {0, 1, 0}) * MakePerspective(70, 1.6f, 0.5f, 50)},
        {"preview wall view x projection", wall.View * wall.Projection},
        {"slanted view x deep projection", orbiting.View * orbiting.Projection},
        {"dense general", CMatrix({4, 7, 2, 3}, {0, 5, -1, 2}, {3, 1, 6, -2}, {1, 0, 2, 5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix inverse = c.m.Inverse();
        EXPECT_TRUE(MatrixNear(c.m * inverse, IdentityMatrix, 2e-5f));
        EXPECT_TRUE(MatrixNear(inverse * c.m, IdentityMatrix, 2e-5f));
    }
}

TEST(Matrix, InverseOfSingularMatrixIsZero)
{
    struct Case {
        const char *name;
        CMatrix m;
    };
    const Case cases[] = {
        {"zero", CMatrix()},
        {"two equal rows", CMatrix({1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}, {0, 0, 0, 1})},
        {"rank three", CMatrix({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16})},
        {"not a number", CMatrix({NaN, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
        {"infinite", CMatrix({Inf, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
        {"perspective without w row", MakePerspective(55, 1, 0.1f, 100) * CMatrix({1, 0, 0, 0}, {0, 1, 0, 0},
                                                                                    {0, 0, 1, 0}, {0, 0, 0, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.m.Inverse(), CMatrix(), 0.0f));
    }
}
