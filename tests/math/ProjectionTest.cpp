// Tests of the camera's screen conversions: world to screen and back, and pick rays that land back
// on their own pixel, in perspective and orthographic projections.
#include <gtest/gtest.h>

#include "MathExpect.h"
#include "math/Camera.h"

using namespace mathtest;

namespace {

// The expected window figures below are worked out for an 800 by 600 window with its centre at
// (400, 300), so changing either size invalidates them.
constexpr int Width = 800;
constexpr int Height = 600;

// The yaw is -50 degrees in radians, and the aspect is that of the window, so the round trips also
// run with a turned view and without stretching.
CCamera WallCamera()
{
    CCamera c;
    c.SetPosition({0, 0, 4, 1});
    c.Yaw(-0.8726646f);
    c.SetAspect(800.0f / 600.0f);
    return c;
}

// The direction passed in has length 3, so code that needs a unit vector has to normalize it. The
// view is 5 units high, which reaches 2.5 up and 3.333 to the side.
CCamera OrthographicCamera()
{
    CCamera c;
    c.SetPositionAndDirection({1, 2, 3}, {2, -1, -2});
    c.SetProjection(ProjectionKind::Orthographic, 55, 800.0f / 600.0f, 0.1f, 20, 5);
    return c;
}

// A world point a steps right, b steps up and d steps ahead of the eye.
CVector InFront(const CCamera &c, float a, float b, float d)
{
    // Direction is normalized so that d counts world units whatever length it carries. The sum's
    // own w is dropped and the point gets w 1, the form ScreenToWorld is expected to give back.
    const CVector p = c.Position + c.Right * a + c.Up * b + c.Direction.Normalized() * d;
    return {p.x, p.y, p.z, 1};
}

} // namespace

TEST(ScreenProjection, WorldToScreenOfDefaultCamera)
{
    struct Case {
        const char *name;
        CVector world;
        CVector window;
    };
    // The default camera has aspect 1 although the window is 4:3, so a point 1 unit off the axis
    // at distance 10 moves by the same share, 0.170393, of each half size: 68.157 pixels right but
    // 51.118 up. Depth is not linear: with planes at 0.1 and 100 it is 100 / 99.9 x (1 - 0.1 / 10)
    // = 0.990991.
    const Case cases[] = {
        {"on the axis", {0, 0, -10}, {400, 300, 0.990991f, 1}},
        {"on the near plane", {0, 0, -0.1f}, {400, 300, 0, 1}},
        {"on the far plane", {0, 0, -100}, {400, 300, 1, 1}},
        {"up and right: smaller window y", {1, 1, -10}, {468.1573f, 248.8820f, 0.990991f, 1}},
        {"w of the argument is ignored", {1, 1, -10, 7}, {468.1573f, 248.8820f, 0.990991f, 1}},
        {"down and left", {-1, -1, -10}, {331.8427f, 351.1180f, 0.990991f, 1}},
    };
    const CCamera camera;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(VectorNear(camera.WorldToScreen(c.world, Width, Height), c.window));
    }
}

TEST(ScreenProjection, ScreenToWorldUndoesWorldToScreen)
{
    struct Case {
        const char *name;
        CCamera camera;
    };
    const Case cases[] = {
        {"default", CCamera()},
        {"preview wall", WallCamera()},
        {"orthographic", OrthographicCamera()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The points lie 0.5 to 10 units ahead, within the depth range of all three cameras, and
        // mostly off the axis with unequal offsets, so a swapped or mirrored axis shows.
        for (const CVector world : {InFront(c.camera, 0, 0, 1), InFront(c.camera, 1, 1, 10),
                                    InFront(c.camera, -2.5f, 0.75f, 7), InFront(c.camera, 0.1f, -0.3f, 0.5f)}) {
            SCOPED_TRACE(Show(world));
            const CVector window = c.camera.WorldToScreen(world, Width, Height);
            EXPECT_TRUE(VectorNear(c.camera.ScreenToWorld(window, Width, Height), world, 1e-4f));
        }
    }

    // Fixed figures of the default camera.
    const CCamera camera;
    struct Figure {
        const char *name;
        CVector window;
        CVector world;
    };
    // The distance ahead is 10 / (100 - 99.9 x depth). Depth 0.5 gives 10 / 50.05 = 0.1998002, so
    // half the depth range is spent within 0.2 units of the eye.
    const Figure figures[] = {
        {"the figure's point", {468.1573f, 248.8820f, 0.990991f, 1}, {1, 1, -10, 1}},
        {"depth 0.5 lies on the axis between the planes", {400, 300, 0.5f}, {0, 0, -0.1998002f, 1}},
        {"depth 0 is the near plane", {400, 300, 0}, {0, 0, -0.1f, 1}},
        {"depth 1 is the far plane", {400, 300, 1}, {0, 0, -100, 1}},
    };
    for (const Figure &f : figures) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(VectorNear(camera.ScreenToWorld(f.window, Width, Height), f.world, 1e-4f));
    }
}

TEST(ScreenProjection, PickRayOfDefaultCamera)
{
    struct Case {
        const char *name;
        int x, y;
        CVector origin;
        CVector direction;
    };
    // The ray starts at window depth 0.1, not on the near plane: 10 / (100 - 9.99) = 0.111099
    // ahead. Pixel coordinates name edges, not pixel centres, so (800, 600) is the outer corner
    // and mirrors (0, 0) exactly.
    const Case cases[] = {
        {"centre", 400, 300, {0, 0, -0.111099f, 1}, {0, 0, -1, 0}},
        {"top-left corner", 0, 0, {-0.065201f, 0.065201f, -0.111099f, 1}, {-0.451598f, 0.451598f, -0.769492f, 0}},
        {"bottom-right corner", 800, 600, {0.065201f, -0.065201f, -0.111099f, 1},
         {0.451598f, -0.451598f, -0.769492f, 0}},
    };
    const CCamera camera;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CRay ray = camera.PickRay(c.x, c.y, Width, Height);
        EXPECT_TRUE(VectorNear(ray.Origin, c.origin));
        EXPECT_TRUE(VectorNear(ray.Direction, c.direction));
    }
}

TEST(ScreenProjection, PickRayPointsProjectBackOntoTheirPixel)
{
    // Every point along a pick ray is drawn on the pixel the ray was picked
    // through; WorldToScreen forms View x Projection afresh, so this checks
    // the ray against the forward path, not against the stored inverse.
    struct Case {
        const char *name;
        CCamera camera;
    };
    const Case cases[] = {{"default", CCamera()}, {"preview wall", WallCamera()}, {"orthographic", OrthographicCamera()}};
    // The centre alone would hide a flipped or swapped axis; (123, 456) and (799, 1) would not.
    const int pixels[][2] = {{0, 0}, {400, 300}, {123, 456}, {799, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &pixel : pixels) {
            SCOPED_TRACE(testing::Message() << "pixel " << pixel[0] << ", " << pixel[1]);
            const CRay ray = c.camera.PickRay(pixel[0], pixel[1], Width, Height);
            EXPECT_NEAR(ray.Direction.Length(), 1.0f, 1e-6f);
            EXPECT_EQ(ray.Direction.w, 0.0f);
            EXPECT_EQ(ray.Origin.w, 1.0f);
            // At t = 0 the origin itself is tested, and larger values test the direction. The
            // orthographic origin lies 16 units behind the eye, so even t = 15 stays behind it and
            // must still project to the pixel.
            for (const float t : {0.0f, 0.5f, 3.0f, 15.0f}) {
                const CVector window = c.camera.WorldToScreen(ray.Origin + ray.Direction * t, Width, Height);
                EXPECT_NEAR(window.x, static_cast<float>(pixel[0]), 2e-3f) << "t = " << t;
                EXPECT_NEAR(window.y, static_cast<float>(pixel[1]), 2e-3f) << "t = " << t;
            }
        }
    }
}

TEST(ScreenProjection, OrthographicPickRaysAreParallel)
{
    const CCamera camera = OrthographicCamera();
    const CVector ahead = camera.Direction.Normalized();
    const float halfHeight = camera.OrthoSize * 0.5f;
    const float halfWidth = halfHeight * camera.Aspect;
    struct Case {
        const char *name;
        int x, y;
        float right, up; // offset of the ray from the eye along Right and Up
    };
    // Pixel (200, 450) is halfway from the centre to the left and bottom edges, so its ray is
    // offset by -1.6667 along Right and -1.25 along Up.
    const Case cases[] = {
        {"centre", 400, 300, 0, 0},
        {"top-left corner", 0, 0, -halfWidth, halfHeight},
        {"bottom-right corner", 800, 600, halfWidth, -halfHeight},
        {"somewhere", 200, 450, -halfWidth / 2, -halfHeight / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CRay ray = camera.PickRay(c.x, c.y, Width, Height);
        EXPECT_TRUE(VectorNear(ray.Direction, {ahead.x, ahead.y, ahead.z, 0}));
        // Window depth 0.1 lies 0.8 x Far behind the eye.
        const CVector fromEye = ray.Origin - camera.Position;
        // Only x, y and z count here. The results are distances because ahead, Right and Up are
        // taken as unit vectors.
        const auto dot = [](const CVector &a, const CVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        // The orthographic depth range runs from -Far to Far around the eye: -20 + 0.1 x 40 = -16,
        // which is -0.8 x 20.
        EXPECT_NEAR(dot(fromEye, ahead), -0.8f * camera.Far, 1e-4f);
        EXPECT_NEAR(dot(fromEye, camera.Right), c.right, 1e-5f);
        EXPECT_NEAR(dot(fromEye, camera.Up), c.up, 1e-5f);
        EXPECT_EQ(ray.Origin.w, 1.0f);
    }
}
