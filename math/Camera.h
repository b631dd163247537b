// CCamera, an eye in world space whose matrices are always current and ready for glLoadMatrixf,
// with the motions the perspective views and navigation need.
#pragma once

#include <cstdint>
#include <type_traits>

#include "math/Matrix.h"
#include "math/Vector.h"

enum class ProjectionKind : std::uint8_t { Orthographic = 0, Perspective = 1 };

// A ray through the world: Origin is a point (w = 1), Direction a unit
// vector (w = 0).
struct CRay {
    CVector Origin;
    CVector Direction;
};

// An eye in world space and how it projects. The members are public to read
// (Projection and View go to glLoadMatrixf as they are); change the settings
// only through the operations, each of which ends with Update, so the
// derived matrices and axes are never stale.
//
// The caller keeps Direction nonzero and not of the form (0, y, 0) with
// |y| <= 0.999, Aspect != 0, and in perspective Near != Far and
// 0 < FieldOfView < 180, in orthographic OrthoSize != 0 and Far != 0.
// Outside those limits nothing traps: the projection builders give the
// identity, a singular View leaves zero axes in Right and Up and a singular
// View x Projection leaves the zero matrix in InverseViewProjection, so the
// screen conversions then give non-finite coordinates.
class CCamera {
public:
    CMatrix Projection;
    CMatrix View;
    CMatrix InverseViewProjection; // inverse of View x Projection
    CVector Position{0.0f, 0.0f, 0.0f, 1.0f};
    CVector Direction{0.0f, 0.0f, -1.0f, 1.0f}; // any nonzero length
    CVector Right;                              // unit, w = 1
    CVector Up;                                 // unit, w = 1
    float Aspect = 1.0f;                        // width / height
    float Near = 0.1f;                          // perspective only
    float Far = 100.0f;                         // orthographic depth runs from -Far to Far
    float FieldOfView = 55.0f;                  // degrees, perspective only
    float OrthoSize = 1.0f;                     // height of the orthographic volume
    ProjectionKind Kind = ProjectionKind::Perspective;

    CCamera();

    // Rebuilds Projection, View, Right, Up and InverseViewProjection. A Kind
    // other than Orthographic or Perspective is a programming error: the
    // process exits with status 1.
    void Update();

    void SetPosition(const CVector &position);
    void SetDirection(const CVector &direction);
    void SetPositionAndDirection(const CVector &position, const CVector &direction);
    void SetAspect(float aspect);
    void SetDepthRange(float near, float far);
    void SetFieldOfView(float degrees);
    void SetOrthoSize(float size);
    void SetProjectionKind(ProjectionKind kind);
    void SetProjection(ProjectionKind kind, float fieldOfView, float aspect, float near, float far, float orthoSize);

    // Motions; angles in radians. Each changes Position or Direction and
    // updates once.
    void Move(const CVector &offset);             // Position += offset, all four components
    void MoveLocal(const CVector &offset);        // offset in camera space: x right, y up, -z forward
    void MoveForward(float distance);             // along the stored, unnormalised Direction
    void Yaw(float angle);                        // about world Y; positive turns left
    void Pitch(float angle);                      // about the camera's right axis; positive looks up
    void Orbit(const CVector &centre, float angleY, float angleX); // X turn first, then Y; Direction kept

    // Window coordinates: origin top-left, y down, depth 0 on the near plane
    // and 1 on the far plane. The w of argument vectors is ignored. A zero
    // width or height, or a point in the eye's plane, gives non-finite
    // coordinates (IEEE division), never a trap.
    CVector WorldToScreen(const CVector &point, int width, int height) const;
    CVector ScreenToWorld(const CVector &windowPoint, int width, int height) const;
    // The ray from window depth 0.1 towards depth 0.9 through pixel (x, y);
    // when those two points coincide Direction stays their zero difference.
    CRay PickRay(int x, int y, int width, int height) const;
};

static_assert(std::is_standard_layout_v<CCamera>);
static_assert(std::is_trivially_copyable_v<CCamera>);
static_assert(sizeof(ProjectionKind) == 1);
