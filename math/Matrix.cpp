// The 4x4 matrix arithmetic and builders (translation, rotation, perspective, ortho, look-at),
// giving the identity or the zero matrix on degenerate input rather than trapping.
#include "math/Matrix.h"

#include <cmath>

// Builds and combines the 4x4 matrices that carry points from world to eye to clip space, and
// inverts them for the way back. Vectors are rows multiplied from the left: element (i, j) sits at
// m[4 * i + j], translation fills m[12] to m[14], and in a product the left factor acts first. The
// builders share no state besides this constant identity, which also serves as the answer to
// unusable projection settings. Being constinit, it is ready before the constructor of a global
// object can need it.
constinit const CMatrix IdentityMatrix(CVector(1, 0, 0, 0), CVector(0, 1, 0, 0), CVector(0, 0, 1, 0),
                                       CVector(0, 0, 0, 1));

// Row i of a times column j of b, so v * (a * b) equals (v * a) * b up to rounding; swapping the
// factors changes the order of the transforms.
CMatrix operator*(const CMatrix &a, const CMatrix &b)
{
    CMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j] +
                             a.m[4 * i + 3] * b.m[12 + j];
    return r;
}

// Uses v.w and leaves the result undivided: after a perspective matrix the caller must divide by w
// itself, as CCamera's screen conversions do.
CVector operator*(const CVector &v, const CMatrix &m)
{
    CVector r;
    for (int j = 0; j < 4; ++j)
        r[j] = v.x * m.m[j] + v.y * m.m[4 + j] + v.z * m.m[8 + j] + v.w * m.m[12 + j];
    return r;
}

// Takes w as 1 whatever v holds and drops the fourth column, so it suits rotations and
// translations but not projections.
CVector CMatrix::TransformPoint(const CVector &v) const
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14], 1.0f};
}

// Leaves out m[12] to m[14], so translation has no effect; the result still carries w = 1.
CVector CMatrix::TransformDirection(const CVector &v) const
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10], 1.0f};
}

CMatrix CMatrix::Inverse() const
{
    // Cofactors through the 2 x 2 minors of the top and bottom row pairs,
    // carried in double so that the camera's near-singular products (a far
    // plane a thousand times the near one) keep their digits.
    double a[16];
    for (int k = 0; k < 16; ++k)
        a[k] = m[k];

    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3; each pair is shared by
    // several cofactors below. For diag(2, 4, 5, 1), s0 = 8 and c5 = 5, giving adj[0] = 4 * 5 =
    // 20, det = 2 * 20 = 40 and a first element of 20 / 40 = 0.5.
    const double s0 = a[0] * a[5] - a[1] * a[4];
    const double s1 = a[0] * a[6] - a[2] * a[4];
    const double s2 = a[0] * a[7] - a[3] * a[4];
    const double s3 = a[1] * a[6] - a[2] * a[5];
    const double s4 = a[1] * a[7] - a[3] * a[5];
    const double s5 = a[2] * a[7] - a[3] * a[6];

    const double c5 = a[10] * a[15] - a[11] * a[14];
    const double c4 = a[9] * a[15] - a[11] * a[13];
    const double c3 = a[9] * a[14] - a[10] * a[13];
    const double c2 = a[8] * a[15] - a[11] * a[12];
    const double c1 = a[8] * a[14] - a[10] * a[12];
    const double c0 = a[8] * a[13] - a[9] * a[12];

    // The adjugate, laid out like the matrix: adj[4i + j] is the cofactor of
    // element (j, i).
    double adj[16];
    adj[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
    adj[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
    adj[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
    adj[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;

    adj[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
    adj[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
    adj[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
    adj[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;

    adj[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
    adj[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
    adj[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
    adj[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;

    adj[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
    adj[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
    adj[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
    adj[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;

    // Expansion along row 0, one reciprocal for all sixteen elements.
    const double det = a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
    if (det == 0.0 || !std::isfinite(det))
        return CMatrix();
    const double reciprocal = 1.0 / det;
    // A tiny nonzero det, such as 1e-310, passes the test above yet its reciprocal overflows to
    // infinity.
    if (!std::isfinite(reciprocal))
        return CMatrix();

    CMatrix r;
    for (int k = 0; k < 16; ++k)
        r.m[k] = static_cast<float>(adj[k] * reciprocal);
    return r;
}

CMatrix MakeTranslation(const CVector &t)
{
    CMatrix r = IdentityMatrix;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The axis must have unit length, since it is not normalised here. A quarter turn about (0, 1, 0)
// gives m[2] = -1 and m[8] = 1, taking (0, 0, -1) to (-1, 0, 0).
CMatrix MakeRotation(float angle, const CVector &axis)
{
    const double s = std::sin(static_cast<double>(angle));
    const double c = std::cos(static_cast<double>(angle));
    const double t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    CMatrix r;
    r.m[0] = static_cast<float>(t * x * x + c);
    r.m[1] = static_cast<float>(t * x * y + z * s);
    r.m[2] = static_cast<float>(t * z * x - y * s);
    r.m[4] = static_cast<float>(t * x * y - z * s);
    r.m[5] = static_cast<float>(t * y * y + c);
    r.m[6] = static_cast<float>(t * y * z + x * s);
    r.m[8] = static_cast<float>(t * z * x + y * s);
    r.m[9] = static_cast<float>(t * y * z - x * s);
    r.m[10] = static_cast<float>(t * z * z + c);
    r.m[15] = 1.0f;
    return r;
}

CMatrix MakePerspective(float fieldOfView, float aspect, float near, float far)
{
    // Written as a negated range so that a NaN angle is refused too.
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f) || aspect == 0.0f || near == far)
        return IdentityMatrix;
    // The focal factor is cosine over tangent of the half angle, with this
    // value of pi; the views are tuned to the frustum it gives.
    const double theta = static_cast<double>(fieldOfView) * 3.14159265359 / 180.0;
    // At 90 degrees this is 0.7071 / 1 = 0.7071.
    const double f = std::cos(theta / 2.0) / std::tan(theta / 2.0);
    const double n = near, fa = far;
    CMatrix r;
    r.m[0] = static_cast<float>(f / aspect);
    r.m[5] = static_cast<float>(f);
    r.m[10] = static_cast<float>((fa + n) / (n - fa));
    // Puts -z into the clip w, so that the later division shrinks what lies farther off. With near
    // 0.1 and far 100, z = -0.1 ends at depth -1 and z = -100 at 1.
    r.m[11] = -1.0f;
    r.m[14] = static_cast<float>((2.0 * n * fa) / (n - fa));
    return r;
}

CMatrix MakeOrthographic(float left, float right, float bottom, float top, float near, float far)
{
    if (right == left || top == bottom || far == near)
        return IdentityMatrix;
    const double l = left, r = right, b = bottom, t = top, n = near, f = far;
    CMatrix o;
    o.m[0] = static_cast<float>(2.0 / (r - l));
    o.m[5] = static_cast<float>(2.0 / (t - b));
    // Negative because the eye looks down -z. For CCamera's range of -100 to 100 this is -0.01 and
    // m[14] is 0, which puts the eye at mid-depth.
    o.m[10] = static_cast<float>(-2.0 / (f - n));
    o.m[12] = static_cast<float>(-(r + l) / (r - l));
    o.m[13] = static_cast<float>(-(t + b) / (t - b));
    o.m[14] = static_cast<float>(-(f + n) / (f - n));
    o.m[15] = 1.0f;
    return o;
}

// The side, up and backward axes form the columns, so multiplying a row vector takes its dot
// product with each. An up parallel to the view direction makes the cross product vanish and the
// matrix singular, which is why CCamera::Update switches its reference up.
CMatrix MakeLookAt(const CVector &eye, const CVector &centre, const CVector &up)
{
    const CVector f = (centre - eye).Normalized();
    const CVector s = Cross(f, up).Normalized();
    const CVector u = Cross(s, f);
    const CMatrix rotation(CVector(s.x, u.x, -f.x, 0), CVector(s.y, u.y, -f.y, 0), CVector(s.z, u.z, -f.z, 0),
                           CVector(0, 0, 0, 1));
    // The eye must move to the origin before the axes turn, hence translation on the left.
    return MakeTranslation(-eye) * rotation;
}
