// The preview commands' state changes on their own, without a window: each
// changes exactly its own setting, and the key's and the wheel's scaling
// stop at the one smallest scale.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PreviewStatePrint.h"
#include "app/preview/PreviewCommands.h"
#include "app/window/PreviewNavigation.h"

namespace {

// A state in which every setting differs from its default.
TPreviewState Busy()
{
    // The scale and the extra tiles sit where they can go both up and down, and the two tiling
    // flags are false because they default to true. A setting added to TPreviewState needs a value
    // here that is not its default, or a command that resets it by mistake would go unnoticed.
    return {.TileMode = tmTileFloor,
            .Scale = 4.0f,
            .ExtraTiles = 3,
            .Bilinear = true,
            .Offset = true,
            .Mirror = true,
            .TileAcross = false,
            .TileDown = false,
            .Borders = true,
            .Heat = true,
            .PanX = -31.0f,
            .PanY = 17.0f,
            .Camera = {0.5f, -0.25f, 1.5f, -2.0f, 0.75f}};
}

// Works on its own copy, so the expected states in the table can all be built from one busy state
// without altering it.
template <class F>
TPreviewState Changed(TPreviewState State, F Change)
{
    Change(State);
    return State;
}

using TCommandFn = TPreviewState (*)(TPreviewState);

struct TCommandCase {
    const char *Name;
    // A plain function pointer: the lambdas in the table convert to it only because they capture
    // nothing.
    TCommandFn Command;
    TPreviewState Start;
    TPreviewState Expected;
};

TEST(PreviewCommandsTest, EachCommandChangesOnlyItsOwnSetting)
{
    const TPreviewState busy = Busy();
    // Rows that start from {} expect the defaults with one field changed; rows that start from
    // busy also show that the rest is kept. A scale of 0.2 halves to 0.1 and is lifted to 0.125.
    // Not-a-number fails every ordered comparison, so the clamp must yield the smallest scale in
    // that case too.
    const TCommandCase cases[] = {
        {"ScaledUp", ScaledUp, {}, {.Scale = 2.0f}},
        {"ScaledUpKeepsTheRest", ScaledUp, busy, Changed(busy, [](TPreviewState &s) { s.Scale = 8.0f; })},
        {"ScaledUpFromTheSmallest", ScaledUp, {.Scale = 0.125f}, {.Scale = 0.25f}},
        {"ScaledDown", ScaledDown, {}, {.Scale = 0.5f}},
        {"ScaledDownKeepsTheRest", ScaledDown, busy, Changed(busy, [](TPreviewState &s) { s.Scale = 2.0f; })},
        {"ScaledDownToTheSmallest", ScaledDown, {.Scale = 0.25f}, {.Scale = 0.125f}},
        {"ScaledDownStaysAtTheSmallest", ScaledDown, {.Scale = 0.125f}, {.Scale = 0.125f}},
        {"ScaledDownClampsAHalfBelowTheSmallest", ScaledDown, {.Scale = 0.2f}, {.Scale = 0.125f}},
        {"ScaledDownLiftsAScaleBelowTheSmallest", ScaledDown, {.Scale = 0.01f}, {.Scale = 0.125f}},
        {"ScaledDownMendsNotANumber", ScaledDown, {.Scale = std::numeric_limits<float>::quiet_NaN()},
         {.Scale = 0.125f}},
        {"MoreTiles", MoreTiles, busy, Changed(busy, [](TPreviewState &s) { s.ExtraTiles = 4; })},
        {"LessTiles", LessTiles, busy, Changed(busy, [](TPreviewState &s) { s.ExtraTiles = 2; })},
        {"LessTilesStopsAtNone", LessTiles, {}, {}},
        {"BilinearOn", [](TPreviewState s) { return Toggled(s, &TPreviewState::Bilinear); }, {}, {.Bilinear = true}},
        {"BilinearOff", [](TPreviewState s) { return Toggled(s, &TPreviewState::Bilinear); }, busy,
         Changed(busy, [](TPreviewState &s) { s.Bilinear = false; })},
        {"TileAcrossOff", [](TPreviewState s) { return Toggled(s, &TPreviewState::TileAcross); }, {},
         {.TileAcross = false}},
        {"TileDownOn", [](TPreviewState s) { return Toggled(s, &TPreviewState::TileDown); }, busy,
         Changed(busy, [](TPreviewState &s) { s.TileDown = true; })},
        {"HeatOff", [](TPreviewState s) { return Toggled(s, &TPreviewState::Heat); }, busy,
         Changed(busy, [](TPreviewState &s) { s.Heat = false; })},
        {"Wall", [](TPreviewState s) { return WithTileMode(s, tmTileWall); }, busy,
         Changed(busy, [](TPreviewState &s) { s.TileMode = tmTileWall; })},
        {"Tile2DKeepsPanAndCamera", [](TPreviewState s) { return WithTileMode(s, tmTile2D); }, busy,
         Changed(busy, [](TPreviewState &s) { s.TileMode = tmTile2D; })},
        {"ResetFromBusy", ResetPreview, busy, {}},
    };
    for (const TCommandCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The whole state is compared, not just the field the command is named for. Not-a-number
        // may appear in Start but not in Expected, since it never equals itself.
        EXPECT_EQ(c.Command(c.Start), c.Expected);
    }
}

// Scale Down and a wheel notch towards the user in 2D take any scale to the
// same smaller one: both go through the one clamp.
TEST(PreviewCommandsTest, TheKeyAndTheWheelStopAtTheSameSmallestScale)
{
    struct TCase {
        float Start;
        float Expected;
    };
    // The expected scales are powers of two, exact in a float, so plain equality is enough. The
    // last start, 0.1, is already below the limit: scaling down raises it to 0.125.
    const TCase cases[] = {{1.0f, 0.5f}, {0.25f, 0.125f}, {0.2f, 0.125f}, {0.125f, 0.125f}, {0.1f, 0.125f}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Start);
        const TPreviewState start = {.Scale = c.Start};
        EXPECT_EQ(ScaledDown(start).Scale, c.Expected) << "the key";
        TPreviewState wheeled = start;
        CPreviewNavigation navigation;
        // One notch of -120 is towards the user, with the pointer at the middle of a 640 x 480
        // view.
        navigation.Wheel(wheeled, -120, 320, 240, 640, 480);
        EXPECT_EQ(wheeled.Scale, c.Expected) << "the wheel";
        // Holds only for the row that starts at 0.125. There the pan must stay as it was too,
        // hence the comparison of whole states.
        if (c.Expected == c.Start) {
            EXPECT_EQ(wheeled, start) << "a wheel notch that cannot scale moves nothing";
        }
    }
    // The tables above spell 0.125 out, so a change of the constant fails here by name and means
    // changing them as well.
    EXPECT_EQ(SmallestScale, 0.125f);
    EXPECT_EQ(ClampScale(0.125f), 0.125f);
    EXPECT_EQ(ClampScale(0.124f), 0.125f);
    EXPECT_EQ(ClampScale(3.0f), 3.0f);
}

} // namespace
