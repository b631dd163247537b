// Tests of the camera's matrices: the defaults, every setter rebuilding them, known placements, and
// degenerate directions and projection kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "MathExpect.h"
#include "math/Camera.h"

using namespace mathtest;

namespace {

const Elements DefaultProjection =
    Sparse({{0, 1.703932f}, {5, 1.703932f}, {10, -1.002002f}, {11, -1}, {14, -0.2002002f}});
// Looking along +y with +z as the reference up: the preview's floor view.
const Elements ViewAlongY = Sparse({{0, 1}, {6, -1}, {9, 1}, {13, -1}, {15, 1}});

// Every update must leave the stored inverse matching the current matrices.
testing::AssertionResult InverseIsCurrent(const CCamera &camera)
{
    return MatrixNear((camera.View * camera.Projection) * camera.InverseViewProjection, IdentityMatrix, 2e-5f);
}

// Right and Up are the first two columns of View.
testing::AssertionResult AxesMatchView(const CCamera &camera)
{
    const CMatrix &v = camera.View;
    testing::AssertionResult right = VectorNear(camera.Right, {v.m[0], v.m[4], v.m[8], 1});
    if (!right)
        return right << " (Right)";
    testing::AssertionResult up = VectorNear(camera.Up, {v.m[1], v.m[5], v.m[9], 1});
    if (!up)
        return up << " (Up)";
    return testing::AssertionSuccess();
}

} // namespace

TEST(Camera, DefaultCamera)
{
    const CCamera camera;
    EXPECT_TRUE(MatrixNear(camera.Projection, DefaultProjection));
    EXPECT_TRUE(MatrixNear(camera.View, IdentityMatrix));
    EXPECT_TRUE(VectorNear(camera.Right, {1, 0, 0, 1}));
    EXPECT_TRUE(VectorNear(camera.Up, {0, 1, 0, 1}));
    EXPECT_TRUE(MatrixNear(camera.InverseViewProjection,
                           Sparse({{0, 0.5868779f}, {5, 0.5868779f}, {11, -4.995f}, {14, -1}, {15, 5.005f}})));
    EXPECT_TRUE(VectorNear(camera.Position, {0, 0, 0, 1}));
    EXPECT_TRUE(VectorNear(camera.Direction, {0, 0, -1, 1}));
    EXPECT_EQ(camera.Aspect, 1.0f);
    EXPECT_EQ(camera.Near, 0.1f);
    EXPECT_EQ(camera.Far, 100.0f);
    EXPECT_EQ(camera.FieldOfView, 55.0f);
    EXPECT_EQ(camera.OrthoSize, 1.0f);
    EXPECT_EQ(camera.Kind, ProjectionKind::Perspective);
    EXPECT_EQ(static_cast<int>(ProjectionKind::Orthographic), 0);
    EXPECT_EQ(static_cast<int>(ProjectionKind::Perspective), 1);
}

TEST(Camera, EverySetterRebuildsTheMatrices)
{
    struct Case {
        const char *name;
        std::function<void(CCamera &)> change;
        CMatrix CCamera::*matrix;
        Elements expected;
    };
    const Case cases[] = {
        {"SetPosition", [](CCamera &c) { c.SetPosition({1, 2, 3}); }, &CCamera::View,
         Sparse({{0, 1}, {5, 1}, {10, 1}, {12, -1}, {13, -2}, {14, -3}, {15, 1}})},
        {"SetDirection", [](CCamera &c) { c.SetDirection({1, 0, 0}); }, &CCamera::View,
         Sparse({{2, -1}, {5, 1}, {8, 1}, {15, 1}})},
        {"SetPositionAndDirection", [](CCamera &c) { c.SetPositionAndDirection({0, 0, 4}, {0, 0, 1}); },
         &CCamera::View, Sparse({{0, -1}, {5, 1}, {10, -1}, {14, 4}, {15, 1}})},
        {"SetAspect halves m[0] only", [](CCamera &c) { c.SetAspect(2); }, &CCamera::Projection,
         Sparse({{0, 0.851966f}, {5, 1.703932f}, {10, -1.002002f}, {11, -1}, {14, -0.2002002f}})},
        {"SetDepthRange", [](CCamera &c) { c.SetDepthRange(1, 10); }, &CCamera::Projection,
         Sparse({{0, 1.703932f}, {5, 1.703932f}, {10, -1.2222222f}, {11, -1}, {14, -2.2222222f}})},
        {"SetFieldOfView", [](CCamera &c) { c.SetFieldOfView(90); }, &CCamera::Projection,
         Sparse({{0, 0.70710678f}, {5, 0.70710678f}, {10, -1.002002f}, {11, -1}, {14, -0.2002002f}})},
        {"SetProjectionKind orthographic", [](CCamera &c) { c.SetProjectionKind(ProjectionKind::Orthographic); },
         &CCamera::Projection, Sparse({{0, 2}, {5, 2}, {10, -0.01f}, {15, 1}})},
        {"SetOrthoSize",
         [](CCamera &c) {
             c.SetProjectionKind(ProjectionKind::Orthographic);
             c.SetOrthoSize(4);
         },
         &CCamera::Projection, Sparse({{0, 0.5f}, {5, 0.5f}, {10, -0.01f}, {15, 1}})},
        {"SetProjection orthographic",
         [](CCamera &c) { c.SetProjection(ProjectionKind::Orthographic, 55, 1.5f, 0.1f, 100, 2); },
         &CCamera::Projection, Sparse({{0, 0.6666667f}, {5, 1}, {10, -0.01f}, {15, 1}})},
        {"orthographic ignores Near and FieldOfView",
         [](CCamera &c) {
             c.SetProjection(ProjectionKind::Orthographic, 55, 1.5f, 0.1f, 100, 2);
             c.SetDepthRange(7, 100);
             c.SetFieldOfView(10);
         },
         &CCamera::Projection, Sparse({{0, 0.6666667f}, {5, 1}, {10, -0.01f}, {15, 1}})},
        {"SetProjection perspective",
         [](CCamera &c) {
             c.SetProjectionKind(ProjectionKind::Orthographic);
             c.SetProjection(ProjectionKind::Perspective, 90, 2, 1, 3, 5);
         },
         &CCamera::Projection, Sparse({{0, 0.35355339f}, {5, 0.70710678f}, {10, -2}, {11, -1}, {14, -3}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        c.change(camera);
        EXPECT_TRUE(MatrixNear(camera.*c.matrix, c.expected));
        EXPECT_TRUE(InverseIsCurrent(camera));
        EXPECT_TRUE(AxesMatchView(camera));
    }
}

TEST(Camera, SetProjectionStoresEverySetting)
{
    CCamera camera;
    camera.SetProjection(ProjectionKind::Orthographic, 33, 1.5f, 0.25f, 40, 2);
    EXPECT_EQ(camera.Kind, ProjectionKind::Orthographic);
    EXPECT_EQ(camera.FieldOfView, 33.0f);
    EXPECT_EQ(camera.Aspect, 1.5f);
    EXPECT_EQ(camera.Near, 0.25f);
    EXPECT_EQ(camera.Far, 40.0f);
    EXPECT_EQ(camera.OrthoSize, 2.0f);
}

TEST(Camera, ViewsOfKnownPlacements)
{
    struct Case {
        const char *name;
        std::function<void(CCamera &)> place;
        CVector direction;
        CVector up;
        Elements view;
    };
    const Case cases[] = {
        {"straight up along +y", [](CCamera &c) { c.SetPositionAndDirection({0, 0, 1}, {0, 1, 0}); },
         {0, 1, 0, 1}, {0, 0, 1, 1}, ViewAlongY},
        {"preview wall: at (0,0,4), yawed -50 degrees",
         [](CCamera &c) {
             c.SetPosition({0, 0, 4, 1});
             c.Yaw(-0.8726646f);
         },
         {0.7660444f, 0, -0.6427876f, 1}, {0, 1, 0, 1},
         Sparse({{0, 0.6427877f},
                 {2, -0.7660444f},
                 {5, 1},
                 {8, 0.7660444f},
                 {10, 0.6427877f},
                 {12, -3.0641778f},
                 {14, -2.5711508f},
                 {15, 1}})},
        {"preview floor: at (0,0,1), pitched +90 degrees",
         [](CCamera &c) {
             c.SetPosition({0, 0, 1, 1});
             c.Pitch(1.5707964f);
         },
         {0, 1, 0, 1}, {0, 0, 1, 1}, ViewAlongY},
        {"only the orientation of Direction counts", [](CCamera &c) { c.SetDirection({0, 0, -5}); },
         {0, 0, -5, 1}, {0, 1, 0, 1}, IdentityMatrix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        c.place(camera);
        EXPECT_TRUE(VectorNear(camera.Direction, c.direction));
        EXPECT_TRUE(VectorNear(camera.Up, c.up));
        EXPECT_TRUE(MatrixNear(camera.View, c.view));
        EXPECT_TRUE(AxesMatchView(camera));
        EXPECT_TRUE(InverseIsCurrent(camera));
    }
}

TEST(Camera, ReferenceUpSwitchesStrictlyAboveStoredY0999)
{
    // With world Y as reference, Right is (-d.z, 0, d.x) normalised; with world
    // Z it is (d.y, -d.x, 0) normalised, so a direction with both x and z
    // shows which reference was taken.
    struct Case {
        const char *name;
        CVector direction;
        CVector right;
    };
    const Case cases[] = {
        {"y exactly 0.999 keeps Y", {0.02f, 0.999f, -0.03f}, {0.8320503f, 0, 0.5547002f, 1}},
        {"y exactly -0.999 keeps Y", {0.02f, -0.999f, -0.03f}, {0.8320503f, 0, 0.5547002f, 1}},
        {"y 0.9995 takes Z", {0.02f, 0.9995f, -0.03f}, {0.99979996f, -0.0200060f, 0, 1}},
        {"y -0.9995 takes Z", {0.02f, -0.9995f, -0.03f}, {-0.99979996f, -0.0200060f, 0, 1}},
        {"the stored, unnormalised y is tested", {0.2f, 2, -1}, {0.99503719f, -0.09950372f, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        camera.SetDirection(c.direction);
        EXPECT_TRUE(VectorNear(camera.Right, c.right));
        EXPECT_TRUE(AxesMatchView(camera));
        EXPECT_NEAR(camera.Up.Length(), 1.0f, 1e-6f);
    }
}

TEST(Camera, PositionWIsStoredButIgnored)
{
    CCamera withW3, withW1;
    withW3.SetPosition({1, 2, 3, 3});
    withW1.SetPosition({1, 2, 3, 1});
    EXPECT_EQ(withW3.Position.w, 3.0f);
    EXPECT_TRUE(MatrixNear(withW3.View, withW1.View, 0));
    EXPECT_TRUE(MatrixNear(withW3.Projection, withW1.Projection, 0));
    EXPECT_TRUE(MatrixNear(withW3.InverseViewProjection, withW1.InverseViewProjection, 0));
}

TEST(Camera, DegenerateDirectionStaysDefined)
{
    for (const CVector direction : {CVector(0, 0.5f, 0), CVector(0, 0, 0)}) {
        SCOPED_TRACE(Show(direction));
        CCamera camera;
        camera.SetDirection(direction);
        EXPECT_TRUE(MatrixNear(camera.InverseViewProjection, CMatrix(), 0));
        EXPECT_TRUE(PointNear(camera.Right, {0, 0, 0}, 0));
        EXPECT_TRUE(PointNear(camera.Up, {0, 0, 0}, 0));
        const CRay ray = camera.PickRay(10, 10, 800, 600);
        EXPECT_FALSE(std::isfinite(ray.Origin.x));
        camera.MoveLocal({1, 2, 3});
        EXPECT_TRUE(PointNear(camera.Position, {0, 0, 0}, 0));
    }
    // Pitch turns about the zero right axis: the direction only shrinks by cos(angle).
    CCamera camera;
    camera.SetDirection({0, 0.5f, 0});
    camera.Pitch(1.0471976f);
    EXPECT_TRUE(PointNear(camera.Direction, {0, 0.25f, 0}));
}

TEST(CameraDeathTest, InvalidProjectionKindExitsWithStatus1)
{
    EXPECT_EXIT(
        {
            CCamera camera;
            camera.SetProjectionKind(static_cast<ProjectionKind>(2));
        },
        testing::ExitedWithCode(1), "");
}
