// CMatrix, a row-vector 4x4 float matrix laid out exactly as glLoadMatrixf expects, and the
// builders of the transforms the cameras use.
#pragma once

#include <type_traits>

#include "math/Vector.h"

// A 4 by 4 matrix of sixteen floats; m[4i + j] is row i, column j. Points are
// row vectors multiplied from the left (p' = p x M), so translation sits in
// m[12..14] and the memory is exactly what glLoadMatrixf expects. A x B
// applies A first, then B.
struct CMatrix {
    float m[16] = {};

    // All sixteen elements zero.
    constexpr CMatrix() = default;
    // Rows r0 to r3, all four components of each.
    constexpr CMatrix(const CVector &r0, const CVector &r1, const CVector &r2, const CVector &r3)
        : m{r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w}
    {
    }

    // Row i (0 to 3) as a vector over the matrix's own memory; the index is
    // the caller's to keep in range.
    CVector &operator[](int i) { return *reinterpret_cast<CVector *>(m + 4 * i); }
    CVector operator[](int i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; }

    // Adjugate over determinant. A singular matrix (determinant zero, or a
    // determinant or reciprocal that is not finite) gives the zero matrix.
    CMatrix Inverse() const;

    // x, y, z through the upper 3 x 4 rows plus the translation row; v.w is
    // ignored, nothing is divided, and the result has w = 1.
    CVector TransformPoint(const CVector &v) const;
    // x, y, z through the upper 3 x 3 part only; the result has w = 1.
    CVector TransformDirection(const CVector &v) const;
};

static_assert(sizeof(CMatrix) == 64, "CMatrix must be sixteen packed floats");
static_assert(std::is_standard_layout_v<CMatrix>);
static_assert(std::is_trivially_copyable_v<CMatrix>);

CMatrix operator*(const CMatrix &a, const CMatrix &b);
// Full row-vector product: all four components used and kept.
CVector operator*(const CVector &v, const CMatrix &m);

// Ones on the diagonal; constant-initialised, so it is valid even for other
// static initialisers.
extern const CMatrix IdentityMatrix;

CMatrix MakeTranslation(const CVector &t);
// Rotation by angle (radians) about axis, taken as given (not normalised).
CMatrix MakeRotation(float angle, const CVector &axis);
// Field of view in degrees; focal factor cos(θ/2) / tan(θ/2).
// Outside aspect != 0, near != far and 0 < fieldOfView < 180 it gives the identity.
CMatrix MakePerspective(float fieldOfView, float aspect, float near, float far);
// Outside right != left, top != bottom and far != near it gives the identity.
CMatrix MakeOrthographic(float left, float right, float bottom, float top, float near, float far);
// World to eye, looking from eye towards centre along -z. Eye equal to centre
// or up parallel to the line of sight gives a singular matrix (zero rows), never a trap.
CMatrix MakeLookAt(const CVector &eye, const CVector &centre, const CVector &up);
