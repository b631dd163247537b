// The camera's rebuild of its matrices and axes after every change, its motions (move, yaw, pitch,
// orbit) and the conversions between world, screen and pick rays.
#include "math/Camera.h"

#include <cmath>
#include <cstdlib>

CCamera::CCamera() { Update(); }

void CCamera::Update()
{
    switch (Kind) {
    case ProjectionKind::Perspective:
        Projection = MakePerspective(FieldOfView, Aspect, Near, Far);
        break;
    case ProjectionKind::Orthographic: {
        const float h = OrthoSize * 0.5f;
        Projection = MakeOrthographic(-h * Aspect, h * Aspect, -h, h, -Far, Far);
        break;
    }
    default:
        // Only a caller that forged a kind gets here; leave by the ordinary
        // exit path so that buffered output and exit handlers still run.
        std::exit(1);
    }

    // Looking (nearly) straight up or down, the world's Y cannot serve as
    // the reference up; the test is on the stored direction and strict.
    const CVector up = std::fabs(Direction.y) > 0.999f ? CVector(0.0f, 0.0f, 1.0f) : CVector(0.0f, 1.0f, 0.0f);

    View = MakeLookAt(Position, Position + Direction.Normalized(), up);
    Right = Cross(Direction, up).Normalized();
    Up = Cross(Right, Direction).Normalized();
    InverseViewProjection = (View * Projection).Inverse();
}

void CCamera::SetPosition(const CVector &position)
{
    Position = position;
    Update();
}

void CCamera::SetDirection(const CVector &direction)
{
    Direction = direction;
    Update();
}

void CCamera::SetPositionAndDirection(const CVector &position, const CVector &direction)
{
    Position = position;
    Direction = direction;
    Update();
}

void CCamera::SetAspect(float aspect)
{
    Aspect = aspect;
    Update();
}

void CCamera::SetDepthRange(float near, float far)
{
    Near = near;
    Far = far;
    Update();
}

void CCamera::SetFieldOfView(float degrees)
{
    FieldOfView = degrees;
    Update();
}

void CCamera::SetOrthoSize(float size)
{
    OrthoSize = size;
    Update();
}

void CCamera::SetProjectionKind(ProjectionKind kind)
{
    Kind = kind;
    Update();
}

void CCamera::SetProjection(ProjectionKind kind, float fieldOfView, float aspect, float near, float far,
                            float orthoSize)
{
    Kind = kind;
    FieldOfView = fieldOfView;
    Aspect = aspect;
    Near = near;
    Far = far;
    OrthoSize = orthoSize;
    Update();
}

void CCamera::Move(const CVector &offset)
{
    Position += offset;
    Update();
}

void CCamera::MoveLocal(const CVector &offset)
{
    // Only the rotation part of the inverse view enters: camera axes in world space.
    Move(View.Inverse().TransformDirection(offset));
}

void CCamera::MoveForward(float distance)
{
    Move(Direction * distance);
}

void CCamera::Yaw(float angle)
{
    Direction = MakeRotation(angle, CVector(0.0f, 1.0f, 0.0f)).TransformPoint(Direction);
    Update();
}

void CCamera::Pitch(float angle)
{
    // The right axis as of the last update: the first column of View.
    const CVector axis(View.m[0], View.m[4], View.m[8]);
    Direction = MakeRotation(angle, axis).TransformPoint(Direction);
    Update();
}

void CCamera::Orbit(const CVector &centre, float angleY, float angleX)
{
    CVector d = Position - centre;
    d = MakeRotation(angleX, CVector(1.0f, 0.0f, 0.0f)).TransformPoint(d);
    d = MakeRotation(angleY, CVector(0.0f, 1.0f, 0.0f)).TransformPoint(d);
    Position = centre + d;
    Update();
}

CVector CCamera::WorldToScreen(const CVector &point, int width, int height) const
{
    const CVector p(point.x, point.y, point.z, 1.0f);
    const CVector c = p * (View * Projection);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {(c.x / c.w + 1.0f) * 0.5f * w, (1.0f - c.y / c.w) * 0.5f * h, (c.z / c.w + 1.0f) * 0.5f, 1.0f};
}

CVector CCamera::ScreenToWorld(const CVector &windowPoint, int width, int height) const
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const CVector n(windowPoint.x / w * 2.0f - 1.0f, (h - windowPoint.y) / h * 2.0f - 1.0f,
                    windowPoint.z * 2.0f - 1.0f, 1.0f);
    const CVector c = n * InverseViewProjection;
    return {c.x / c.w, c.y / c.w, c.z / c.w, 1.0f};
}

CRay CCamera::PickRay(int x, int y, int width, int height) const
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const CVector farPoint = ScreenToWorld(CVector(fx, fy, 0.9f), width, height);
    const CVector nearPoint = ScreenToWorld(CVector(fx, fy, 0.1f), width, height);
    CRay ray;
    ray.Origin = nearPoint;
    ray.Direction = farPoint - nearPoint;
    ray.Direction.Normalize();
    return ray;
}
