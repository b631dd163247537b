// Tests of mouse navigation: wheel zoom keeps the texel under the pointer, drags pan pixel for pixel
// and move the cameras, and real pointer events reach the window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MainFixture.h"
#include "app/window/PreviewNavigation.h"
#include "app/preview/PreviewRenderer.h"

namespace {

// Where a client pixel's middle falls on the 2D grid, in texels from the
// grid's origin, as the renderer places the grid.
double GridTexelX(const TPreviewState &state, int x, int clientWidth, int clientHeight)
{
    return (x + 0.5 - PreviewOrigin2D(state, clientWidth, clientHeight).X) / state.Scale;
}
double GridTexelY(const TPreviewState &state, int y, int clientWidth, int clientHeight)
{
    return (y + 0.5 - PreviewOrigin2D(state, clientWidth, clientHeight).Y) / state.Scale;
}

struct TWheelCase {
    const char *Name;
    float Scale;
    float PanX, PanY;
    int X, Y;
};

TEST(PreviewNavigationTest, TheWheelKeepsTheTexelUnderThePointer)
{
    constexpr int width = 531, height = 435;
    const TWheelCase cases[] = {
        {"MiddleAtOne", 1.0f, 0.0f, 0.0f, 265, 217},
        {"CornerAtOne", 1.0f, 0.0f, 0.0f, 3, 430},
        {"PannedAtTwo", 2.0f, 41.0f, -17.0f, 400, 20},
        {"FarOutAtEight", 8.0f, -300.0f, 120.0f, 17, 333},
        {"SmallAtHalf", 0.5f, 5.0f, 5.0f, 100, 100},
    };
    for (const TWheelCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPreviewState start;
        start.Scale = c.Scale;
        start.PanX = c.PanX;
        start.PanY = c.PanY;
        for (const int notch : {120, -120}) {
            SCOPED_TRACE(notch);
            TPreviewState state = start;
            CPreviewNavigation navigation;
            navigation.Wheel(state, notch, c.X, c.Y, width, height);
            EXPECT_EQ(state.Scale, notch > 0 ? 2.0f * c.Scale : 0.5f * c.Scale);
            // The pixel's middle stays on the same place of the grid, to
            // within the half pixel the grid's snapping to whole pixels
            // moves it; at a whole scale on both sides, on the same texel.
            const double before = GridTexelX(start, c.X, width, height), after = GridTexelX(state, c.X, width, height);
            EXPECT_NEAR(after, before, 0.5 / std::min(state.Scale, start.Scale));
            EXPECT_NEAR(GridTexelY(state, c.Y, width, height), GridTexelY(start, c.Y, width, height),
                        0.5 / std::min(state.Scale, start.Scale));
            if (state.Scale >= 1.0f && start.Scale >= 1.0f) {
                EXPECT_EQ(std::floor(after), std::floor(before));
                EXPECT_EQ(std::floor(GridTexelY(state, c.Y, width, height)),
                          std::floor(GridTexelY(start, c.Y, width, height)));
            }
            // The other way back returns to where it started, exactly.
            navigation.Wheel(state, -notch, c.X, c.Y, width, height);
            EXPECT_EQ(state, start);
        }
    }
}

TEST(PreviewNavigationTest, TheWheelStopsAtTheSmallestScale)
{
    TPreviewState state;
    state.Scale = SmallestScale;
    const TPreviewState start = state;
    CPreviewNavigation navigation;
    navigation.Wheel(state, -120, 10, 10, 640, 480);
    EXPECT_EQ(state, start);
}

TEST(PreviewNavigationTest, ADragOfNPixelsPansNPixelsAtAnyScale)
{
    constexpr int width = 640, height = 480;
    for (const float scale : {0.125f, 0.5f, 1.0f, 2.0f, 8.0f}) {
        SCOPED_TRACE(scale);
        TPreviewState state;
        state.Scale = scale;
        const TPixelPoint before = PreviewOrigin2D(state, width, height);
        CPreviewNavigation navigation;
        navigation.MouseDown(state, mbLeft, ssLeft, 100, 100);
        navigation.MouseMove(state, ssLeft, 120, 90, height);
        navigation.MouseMove(state, ssLeft, 137, 61, height);
        navigation.MouseUp(state, mbLeft, 0, 137, 61, height);
        // Moves without a button held change nothing.
        navigation.MouseMove(state, 0, 300, 300, height);
        const TPixelPoint after = PreviewOrigin2D(state, width, height);
        EXPECT_EQ(after.X - before.X, 37);
        EXPECT_EQ(after.Y - before.Y, -39);
        EXPECT_EQ(state.Scale, scale);
    }
}

TEST(PreviewNavigationTest, WallAndFloorMoveTheCameraAndLeave2DAlone)
{
    struct TCase {
        const char *Name;
        TMouseButton Button;
        TShiftState Shift;
        bool Orbits;
    };
    const TCase cases[] = {{"LeftMoves", mbLeft, ssLeft, false},
                           {"ShiftLeftOrbits", mbLeft, ssLeft | ssShift, true},
                           {"MiddleOrbits", mbMiddle, ssMiddle, true}};
    for (const TTileMode mode : {tmTileWall, tmTileFloor})
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (mode == tmTileWall ? " wall" : " floor"));
            TPreviewState state;
            state.TileMode = mode;
            CPreviewNavigation navigation;
            navigation.MouseDown(state, c.Button, c.Shift, 10, 10);
            navigation.MouseUp(state, c.Button, c.Shift, 60, 30, 480);
            EXPECT_EQ(state.Camera.OrbitY != 0.0f && state.Camera.OrbitX != 0.0f, c.Orbits);
            EXPECT_EQ(state.Camera.Right != 0.0f && state.Camera.Up != 0.0f, !c.Orbits);
            EXPECT_EQ(state.PanX, 0.0f);
            EXPECT_EQ(state.Scale, 1.0f);
            navigation.Wheel(state, 240, 5, 5, 640, 480);
            EXPECT_FLOAT_EQ(state.Camera.Forward, 2.0f * CPreviewNavigation::ForwardPerNotch);
            EXPECT_EQ(state.Scale, 1.0f) << "the wheel scales only the 2D view";
        }
    // The right button is the menu's.
    TPreviewState state;
    CPreviewNavigation navigation;
    navigation.MouseDown(state, mbRight, ssRight, 10, 10);
    navigation.MouseUp(state, mbRight, 0, 90, 90, 480);
    EXPECT_EQ(state, TPreviewState{});
}

// Real pointer events from the X server (XTEST, through xdotool) on the
// shown form: the wheel and a left drag reach the navigation, Reset undoes
// them.
class MouseTest : public MainTest {};

TEST(PreviewNavigationTest, ACtrlDragMovesTheLightInEveryViewAndNothingElse)
{
    for (const TTileMode mode : {tmTile2D, tmTileWall, tmTileFloor}) {
        SCOPED_TRACE(int(mode));
        CPreviewNavigation navigation;
        TPreviewState state;
        state.TileMode = mode;
        navigation.MouseDown(state, mbLeft, ssCtrl, 100, 100);
        navigation.MouseMove(state, ssCtrl, 120, 90, 400);
        // Twenty pixels right turn the light 10 degrees clockwise seen from
        // above; ten up raise it 5 degrees.
        navigation.MouseUp(state, mbLeft, ssCtrl, 120, 90, 400);
        TPreviewState expected;
        expected.TileMode = mode;
        expected.LightAzimuth = 125.0f;
        expected.LightElevation = 40.0f;
        EXPECT_EQ(state, expected);
        // Round past 0 degrees, and never below the surface or past straight above.
        navigation.MouseDown(state, mbLeft, ssCtrl, 0, 0);
        navigation.MouseMove(state, ssCtrl, 260, 400, 400);
        EXPECT_FLOAT_EQ(state.LightAzimuth, 355.0f);
        EXPECT_EQ(state.LightElevation, 0.0f);
        navigation.MouseUp(state, mbLeft, ssCtrl, 260, -400, 400);
        EXPECT_EQ(state.LightElevation, 90.0f);
        EXPECT_EQ(ResetPreview(state), (TPreviewState{}));
    }
}

TEST_F(MouseTest, RealWheelAndDragMoveThe2DViewAndResetUndoesThem)
{
    ShowAt(400, 300);
    if (HasFatalFailure())
        return;
    auto screen = [&](int x, int y) {
        Form->glv->ClientToScreen(x, y);
        return std::to_string(x) + " " + std::to_string(y);
    };
    const std::string id = std::to_string(Form->NativeWindowId());
    ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + id + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(RunWhileHandlingEvents("xdotool mousemove --sync " + screen(250, 100) + " click 4"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetScale() == 2.0f; })) << "the wheel did not scale";
    // About the pointer: the grid's origin moved away from it.
    EXPECT_FLOAT_EQ(Form->GetPreviewState().PanX, -(250.5f - 200.0f));
    EXPECT_FLOAT_EQ(Form->GetPreviewState().PanY, -(100.5f - 150.0f));
    const TPreviewState scaled = Form->GetPreviewState();

    ASSERT_EQ(RunWhileHandlingEvents("xdotool mousemove --sync " + screen(100, 100) + " mousedown 1 mousemove --sync " +
                                     screen(130, 120) + " mousemove --sync " + screen(125, 140) + " mouseup 1"),
              0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetPreviewState().PanY == scaled.PanY + 40.0f; }))
        << "the drag did not pan: " << Form->GetPreviewState().PanY;
    EXPECT_FLOAT_EQ(Form->GetPreviewState().PanX, scaled.PanX + 25.0f);
    EXPECT_EQ(Form->GetScale(), 2.0f);

    ASSERT_EQ(RunWhileHandlingEvents("xdotool key r"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetPreviewState() == TPreviewState{}; }))
        << "Reset left the pan or the scale";
}

TEST_F(MouseTest, EveryToolKeyTogglesAndResetTurnsThemBack)
{
    ShowAt(300, 200);
    if (HasFatalFailure())
        return;
    const std::string id = std::to_string(Form->NativeWindowId());
    ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + id + " >/dev/null 2>&1 && xdotool key --delay 30 o m x y g h 2"),
              0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetTileMode() == tmTileWall; }));
    TPreviewState state = Form->GetPreviewState();
    EXPECT_TRUE(state.Offset && state.Mirror && state.Borders && state.Heat);
    EXPECT_FALSE(state.TileAcross || state.TileDown);
    // Wall navigation with the real wheel.
    int x = 150, y = 100;
    Form->glv->ClientToScreen(x, y);
    ASSERT_EQ(RunWhileHandlingEvents("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                                     " click 5"),
              0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetPreviewState().Camera.Forward < 0.0f; }));
    // The check marks follow when the menu opens.
    Form->PopupMenu1Popup(nullptr);
    for (TMenuItem *item : {Form->mOffset, Form->mMirror, Form->mBorders, Form->mSeamHeat})
        EXPECT_TRUE(item->Checked()) << item->Caption();
    for (TMenuItem *item : {Form->mTileAcross, Form->mTileDown})
        EXPECT_FALSE(item->Checked()) << item->Caption();

    ASSERT_EQ(RunWhileHandlingEvents("xdotool key r"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetPreviewState() == TPreviewState{}; }));
    Form->PopupMenu1Popup(nullptr);
    EXPECT_TRUE(Form->mTileAcross->Checked() && Form->mTileDown->Checked());
    EXPECT_FALSE(Form->mOffset->Checked() || Form->mSeamHeat->Checked());
}

} // namespace
