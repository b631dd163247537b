// Tests of the camera's motions: yaw and pitch, steps in its own axes, and orbits about a centre.
#include <gtest/gtest.h>

#include <functional>

#include "MathExpect.h"
#include "math/Camera.h"

using namespace mathtest;

namespace {

constexpr float HalfPi = 1.5707964f;
constexpr float Pi = 3.14159265f;

CCamera WallCamera()
{
    CCamera c;
    c.SetPosition({0, 0, 4, 1});
    c.Yaw(-0.8726646f);
    return c;
}

CCamera FloorCamera()
{
    CCamera c;
    c.SetPosition({0, 0, 1, 1});
    c.Pitch(HalfPi);
    return c;
}

} // namespace

TEST(CameraMotion, YawAndPitchTurnDirection)
{
    struct Case {
        const char *name;
        CVector start;
        void (CCamera::*turn)(float);
        float angle;
        CVector expected;
    };
    const Case cases[] = {
        {"yaw +90 turns left", {0, 0, -1}, &CCamera::Yaw, HalfPi, {-1, 0, 0}},
        {"yaw -90 turns right", {0, 0, -1}, &CCamera::Yaw, -HalfPi, {1, 0, 0}},
        {"yaw 0 keeps the direction", {0.3f, 0.2f, -0.5f}, &CCamera::Yaw, 0, {0.3f, 0.2f, -0.5f}},
        {"yaw keeps length and y", {0, 2, -3}, &CCamera::Yaw, Pi, {0, 2, 3}},
        {"pitch +90 looks up", {0, 0, -1}, &CCamera::Pitch, HalfPi, {0, 1, 0}},
        {"pitch +0.3 tilts towards Up", {0, 0, -1}, &CCamera::Pitch, 0.3f, {0, 0.29552021f, -0.95533649f}},
        {"pitch keeps length", {0, 0, -2}, &CCamera::Pitch, -0.5f, {0, -0.95885108f, -1.75516512f}},
        {"pitch about the right axis of a turned camera", {-1, 0, 0}, &CCamera::Pitch, 0.3f,
         {-0.95533649f, 0.29552021f, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        camera.SetPositionAndDirection({1, 2, 3}, c.start);
        (camera.*c.turn)(c.angle);
        EXPECT_TRUE(PointNear(camera.Direction, c.expected));
        EXPECT_TRUE(VectorNear(camera.Position, {1, 2, 3, 1})) << "a turn leaves the eye where it is";
        EXPECT_TRUE(MatrixNear(camera.View * camera.Projection * camera.InverseViewProjection, IdentityMatrix, 2e-5f));
    }
}

TEST(CameraMotion, Steps)
{
    struct Case {
        const char *name;
        std::function<CCamera()> start;
        std::function<void(CCamera &)> step;
        CVector expected;
    };
    const auto fresh = [] { return CCamera(); };
    const Case cases[] = {
        {"Move adds all four components", fresh, [](CCamera &c) { c.Move({1, 2, 3, 0.5f}); }, {1, 2, 3, 1.5f}},
        {"MoveLocal -z steps forward", fresh, [](CCamera &c) { c.MoveLocal({0, 0, -1}); }, {0, 0, -1}},
        {"MoveLocal +x follows Right", fresh, [](CCamera &c) { c.MoveLocal({1, 0, 0}); }, {1, 0, 0}},
        {"MoveLocal ignores where the eye is",
         [] {
             CCamera c;
             c.SetPosition({5, 5, 5});
             return c;
         },
         [](CCamera &c) { c.MoveLocal({1, 0, 0}); }, {6, 5, 5}},
        {"MoveLocal on the wall camera", WallCamera, [](CCamera &c) { c.MoveLocal({1, 2, -3}); },
         {2.9409209f, 2, 2.8376815f}},
        {"MoveLocal +y on the floor camera rises along z", FloorCamera,
         [](CCamera &c) { c.MoveLocal({0, 1, 0}); }, {0, 0, 2}},
        {"MoveLocal -z on the floor camera goes along y", FloorCamera,
         [](CCamera &c) { c.MoveLocal({0, 0, -1}); }, {0, 1, 1}},
        {"MoveForward scales by the stored length",
         [] {
             CCamera c;
             c.SetDirection({0, 0, -3});
             return c;
         },
         [](CCamera &c) { c.MoveForward(2); }, {0, 0, -6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera = c.start();
        const CVector direction = camera.Direction;
        c.step(camera);
        EXPECT_TRUE(PointNear(camera.Position, c.expected));
        EXPECT_TRUE(VectorNear(camera.Direction, direction)) << "a step keeps the direction";
        // The view follows the eye.
        EXPECT_TRUE(PointNear(camera.View.TransformPoint(camera.Position), {0, 0, 0}, 2e-6f));
    }
    CCamera moved;
    moved.Move({1, 2, 3, 0.5f});
    EXPECT_EQ(moved.Position.w, 1.5f);
}

TEST(CameraMotion, OrbitTurnsAboutXFirstThenY)
{
    struct Case {
        const char *name;
        CVector position;
        std::function<void(CCamera &)> orbit;
        CVector expected;
    };
    const CVector origin(0, 0, 0);
    const Case cases[] = {
        {"about Y", {0, 0, 5}, [&](CCamera &c) { c.Orbit(origin, HalfPi, 0); }, {5, 0, 0}},
        {"about X", {0, 0, 5}, [&](CCamera &c) { c.Orbit(origin, 0, HalfPi); }, {0, -5, 0}},
        {"both: X turn first, Y turn leaves it", {0, 0, 5}, [&](CCamera &c) { c.Orbit(origin, HalfPi, HalfPi); },
         {0, -5, 0}},
        {"Y turn first (two calls) lands elsewhere", {0, 0, 5},
         [&](CCamera &c) {
             c.Orbit(origin, HalfPi, 0);
             c.Orbit(origin, 0, HalfPi);
         },
         {5, 0, 0}},
        {"about an off-origin centre", {1, 2, 8}, [](CCamera &c) { c.Orbit({1, 2, 3}, HalfPi, 0); }, {6, 2, 3}},
        {"both angles about an off-origin centre", {1, 2, 8},
         [](CCamera &c) { c.Orbit({1, 2, 3}, -HalfPi, -HalfPi); }, {1, 7, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        camera.SetPositionAndDirection(c.position, {0.2f, -0.1f, -1});
        c.orbit(camera);
        EXPECT_TRUE(PointNear(camera.Position, c.expected, 2e-6f));
        EXPECT_TRUE(VectorNear(camera.Direction, {0.2f, -0.1f, -1, 1})) << "Orbit does not turn the camera";
        EXPECT_TRUE(PointNear(camera.View.TransformPoint(camera.Position), {0, 0, 0}, 2e-6f));
    }
}
