// Length and normalisation of CVector, leaving zero-length and NaN vectors unchanged.
#include "math/Vector.h"

#include <cmath>

float CVector::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

CVector CVector::Normalized() const
{
    const float length = Length();
    // Written so that a length that is not a number also leaves the vector alone.
    if (!(length > 0.0f))
        return *this;
    return {x / length, y / length, z / length, 1.0f};
}

void CVector::Normalize()
{
    const float length = Length();
    if (!(length > 0.0f))
        return;
    x /= length;
    y /= length;
    z /= length;
}
