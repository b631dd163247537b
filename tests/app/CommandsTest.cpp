// Tests of the window's commands: each menu handler changes only what it should, the form and menu
// are laid out as designed, and real key presses through the X server run every shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "toolkit/Application.h"
#include "platform/FolderDialog.h"
#include "support/BmpFile.h"
#include "support/TempFolder.h"

namespace {

using TCommand = void (TMain::*)(TObject *);

// One row of HandlerTest: the commands run in order on the fixture's form, then the whole preview
// state is compared. Expected is written with designated initialisers, so a setting that a row
// does not name must be at its default. The row NothingDone therefore also checks that a new form
// starts at the defaults.
struct THandlerCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char *Name;
    // Run from first to last; a command listed twice runs twice.
    std::vector<TCommand> Commands;
    // The whole preview state after the commands, from the start.
    TPreviewState Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// THandlerCase. Without it, a failing row would be printed as the raw bytes of the struct.
void PrintTo(const THandlerCase &c, std::ostream *os) { *os << c.Name; }

// The scale rows rely on the lower bound at 1/8. Four halvings from 1 stop at 0.125 after the
// third, so six doublings give 0.125 * 64 = 8; had the fourth one counted, the result would be 4.
// Forty doublings give 2^40 = 1099511627776, a power of two and so exact in a float. In
// ToolsToggleOnTheirOwn, Mirror is pressed twice and so is missing from the expected state, while
// TileAcross starts on and one press turns it off.
const std::vector<THandlerCase> HandlerCases = {
    {"NothingDone", {}, {}},
    {"ScaleDownHalves", {&TMain::mScaleDownClick}, {.Scale = 0.5f}},
    {"ScaleDownReachesOneEighth",
     {&TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mScaleDownClick},
     {.Scale = 0.125f}},
    {"ScaleDownStopsAtOneEighth",
     {&TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mScaleDownClick,
      &TMain::mScaleDownClick, &TMain::mScaleDownClick},
     {.Scale = 0.125f}},
    {"ScaleUpFromOneEighthKeepsDoubling",
     {&TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mScaleDownClick,
      &TMain::mScaleUpClick, &TMain::mScaleUpClick, &TMain::mScaleUpClick, &TMain::mScaleUpClick,
      &TMain::mScaleUpClick, &TMain::mScaleUpClick},
     {.Scale = 8.0f}},
    {"ScaleUpHasNoBound", std::vector<TCommand>(40, &TMain::mScaleUpClick), {.Scale = 1099511627776.0f}},
    {"LessTilesAtZeroStaysZero", {&TMain::mLessTilesClick, &TMain::mLessTilesClick}, {}},
    {"MoreTilesAddsOne", {&TMain::mMoreTilesClick, &TMain::mMoreTilesClick}, {.ExtraTiles = 2}},
    {"MoreThenLessReturns",
     {&TMain::mMoreTilesClick, &TMain::mMoreTilesClick, &TMain::mMoreTilesClick, &TMain::mLessTilesClick},
     {.ExtraTiles = 2}},
    {"BilinearToggles", {&TMain::mBilinearFilteringClick}, {.Bilinear = true}},
    {"BilinearTogglesBack", {&TMain::mBilinearFilteringClick, &TMain::mBilinearFilteringClick}, {}},
    {"WallView", {&TMain::mTileTileWallClick}, {.TileMode = tmTileWall}},
    {"FloorView", {&TMain::mTileFloorClick}, {.TileMode = tmTileFloor}},
    {"ViewsKeepScaleTilesAndFiltering",
     {&TMain::mScaleUpClick, &TMain::mMoreTilesClick, &TMain::mBilinearFilteringClick, &TMain::mTileTileWallClick,
      &TMain::mTileFloorClick},
     {.TileMode = tmTileFloor, .Scale = 2.0f, .ExtraTiles = 1, .Bilinear = true}},
    {"BackTo2DKeepsThemToo",
     {&TMain::mScaleDownClick, &TMain::mMoreTilesClick, &TMain::mBilinearFilteringClick, &TMain::mTileFloorClick,
      &TMain::mTile2DClick},
     {.Scale = 0.5f, .ExtraTiles = 1, .Bilinear = true}},
    {"ToolsToggleOnTheirOwn",
     {&TMain::mOffsetClick, &TMain::mMirrorClick, &TMain::mTileAcrossClick, &TMain::mBordersClick,
      &TMain::mSeamHeatClick, &TMain::mMirrorClick},
     {.Offset = true, .TileAcross = false, .Borders = true, .Heat = true}},
    {"ResetRestoresEverything",
     {&TMain::mTileTileWallClick, &TMain::mScaleUpClick, &TMain::mMoreTilesClick, &TMain::mBilinearFilteringClick,
      &TMain::mOffsetClick, &TMain::mTileDownClick, &TMain::mSeamHeatClick, &TMain::mResetClick},
     {}},
    {"PopupLeavesStateAlone", {&TMain::PopupMenu1Popup}, {}},
    {"TimerLeavesStateAlone", {&TMain::Timer1Timer}, {}},
};

// TEST_P needs one class with both halves: MainTest brings the form and the recorded messages,
// WithParamInterface brings the row.
class HandlerTest : public MainTest, public testing::WithParamInterface<THandlerCase> {};

TEST_P(HandlerTest, ChangesOnlyWhatItShould)
{
    TMain *form = Form;
    // The sender is null, so these handlers must work without looking at who called them.
    for (TCommand command : GetParam().Commands)
        std::invoke(command, form, nullptr);
    EXPECT_EQ(Form->GetPreviewState(), GetParam().Expected);
    // No row expects a message, so a handler that shows one fails even if the state is right.
    EXPECT_TRUE(Messages.empty());
}

// The generator puts the row's name in place of its index, so a failure reads as
// Handlers/HandlerTest.ChangesOnlyWhatItShould/ScaleDownHalves.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlerTest, testing::ValuesIn(HandlerCases),
                         [](const testing::TestParamInfo<THandlerCase> &info) { return std::string(info.param.Name); });

// Brings a form to a start in which every setting differs from its default
// and the pan and camera have been moved, through its own handlers: a pan by
// dragging in 2D, then the wall view with its camera orbited, moved and
// pushed, then scale, tiles and tools.
void GoToKnownStart(TMain &form)
{
    // The pan is the distance dragged: from (100, 100) to (112, 93) gives 12 and -7. It has to
    // come before the wall view, where the same left drag moves the camera and leaves the pan
    // alone. No move event is sent, so the release position alone must complete the drag.
    form.glvMouseDown(nullptr, mbLeft, ssLeft, 100, 100);
    form.glvMouseUp(nullptr, mbLeft, 0, 112, 93);
    form.mTileTileWallClick(nullptr);
    // A middle drag, a left drag and one wheel step, all in the wall view; between them they must
    // leave all five camera values different from zero, which the test below checks.
    form.glvMouseDown(nullptr, mbMiddle, ssMiddle, 100, 100);
    form.glvMouseUp(nullptr, mbMiddle, 0, 130, 110);
    form.glvMouseDown(nullptr, mbLeft, ssLeft, 100, 100);
    form.glvMouseUp(nullptr, mbLeft, 0, 90, 120);
    form.glvMouseWheel(nullptr, 0, 120, 10, 10);
    // Two halvings leave the scale at 0.25, one step short of the bound at 0.125, so both Scale Up
    // and Scale Down still have an effect from here. Two extra tiles do the same for More and
    // Less, since Less stops at zero.
    for (TCommand command : {&TMain::mScaleDownClick, &TMain::mScaleDownClick, &TMain::mMoreTilesClick,
                             &TMain::mMoreTilesClick, &TMain::mBilinearFilteringClick, &TMain::mOffsetClick,
                             &TMain::mTileAcrossClick, &TMain::mBordersClick})
        std::invoke(command, form, nullptr);
}

// Each command from the known start: the state afterwards is the start with
// exactly the command's own change, nothing else.
TEST_F(MainTest, EachCommandChangesOnlyItsOwnSettingFromAKnownStart)
{
    GoToKnownStart(*Form);
    const TPreviewState start = Form->GetPreviewState();
    // The table below holds absolute results worked out from these values, such as 0.5 for Scale
    // Up from 0.25. If GoToKnownStart changes, this stops the test here instead of blaming the
    // commands, and the rows must be changed with it.
    ASSERT_EQ(start.TileMode, tmTileWall);
    ASSERT_EQ(start.Scale, 0.25f);
    ASSERT_EQ(start.ExtraTiles, 2);
    ASSERT_EQ(start.PanX, 12.0f);
    ASSERT_EQ(start.PanY, -7.0f);
    // The camera only has to have moved, so that Reset, or a command that wrongly touches it,
    // shows in the comparison; the exact amounts are not fixed here.
    ASSERT_TRUE(start.Camera.OrbitX != 0.0f && start.Camera.OrbitY != 0.0f && start.Camera.Right != 0.0f &&
                start.Camera.Up != 0.0f && start.Camera.Forward != 0.0f);

    using TChange = void (*)(TPreviewState &);
    // One command and the edit that turns the start state into the expected one.
    struct TCase {
        const char *Name;
        TCommand Command;
        // A plain function pointer, so the lambdas in the table cannot capture anything. They work
        // only on the state passed to them, and an empty body says that the command must change
        // nothing.
        TChange Change; // from the start to the expected state
    };
    // An empty change stands for a command that chooses what is already chosen (TileWallAgain,
    // AlphaCheckerAgain) or that acts outside the preview state, such as FollowClipboard.
    // NextAlpha expects Cutout because the start leaves the alpha display at Over Checker. Reset
    // replaces the whole state, so the pan and camera must return to their defaults as well.
    const TCase cases[] = {
        {"Tile2D", &TMain::mTile2DClick, [](TPreviewState &s) { s.TileMode = tmTile2D; }},
        {"TileWallAgain", &TMain::mTileTileWallClick, [](TPreviewState &) {}},
        {"TileFloor", &TMain::mTileFloorClick, [](TPreviewState &s) { s.TileMode = tmTileFloor; }},
        {"ScaleUp", &TMain::mScaleUpClick, [](TPreviewState &s) { s.Scale = 0.5f; }},
        {"ScaleDown", &TMain::mScaleDownClick, [](TPreviewState &s) { s.Scale = 0.125f; }},
        {"MoreTiles", &TMain::mMoreTilesClick, [](TPreviewState &s) { s.ExtraTiles = 3; }},
        {"LessTiles", &TMain::mLessTilesClick, [](TPreviewState &s) { s.ExtraTiles = 1; }},
        {"BilinearOff", &TMain::mBilinearFilteringClick, [](TPreviewState &s) { s.Bilinear = false; }},
        {"OffsetOff", &TMain::mOffsetClick, [](TPreviewState &s) { s.Offset = false; }},
        {"MirrorOn", &TMain::mMirrorClick, [](TPreviewState &s) { s.Mirror = true; }},
        {"TileAcrossOn", &TMain::mTileAcrossClick, [](TPreviewState &s) { s.TileAcross = true; }},
        {"TileDownOff", &TMain::mTileDownClick, [](TPreviewState &s) { s.TileDown = false; }},
        {"BordersOff", &TMain::mBordersClick, [](TPreviewState &s) { s.Borders = false; }},
        {"SeamHeatOn", &TMain::mSeamHeatClick, [](TPreviewState &s) { s.Heat = true; }},
        {"AlphaCutout", &TMain::mAlphaCutoutClick, [](TPreviewState &s) { s.Alpha = amCutout; }},
        {"AlphaOpaque", &TMain::mAlphaOpaqueClick, [](TPreviewState &s) { s.Alpha = amOpaque; }},
        {"AlphaChannel", &TMain::mAlphaChannelClick, [](TPreviewState &s) { s.Alpha = amChannel; }},
        {"AlphaCheckerAgain", &TMain::mAlphaCheckerClick, [](TPreviewState &) {}},
        {"NextAlpha", &TMain::mNextAlphaClick, [](TPreviewState &s) { s.Alpha = amCutout; }},
        {"ExposureUp", &TMain::mExposureUpClick, [](TPreviewState &s) { s.Exposure = 1.0f; }},
        {"ExposureDown", &TMain::mExposureDownClick, [](TPreviewState &s) { s.Exposure = -1.0f; }},
        {"MipLevelsOn", &TMain::mMipLevelsClick, [](TPreviewState &s) { s.MipLevels = true; }},
        {"Anisotropy4", &TMain::mAnisotropyClick<4>, [](TPreviewState &s) { s.Anisotropy = 4; }},
        {"BreakUpOn", &TMain::mBreakUpClick, [](TPreviewState &s) { s.BreakUp = true; }},
        {"RepetitionHeatOn", &TMain::mRepetitionHeatClick, [](TPreviewState &s) { s.RepetitionHeat = true; }},
        {"LitOn", &TMain::mLitClick, [](TPreviewState &s) { s.Lit = true; }},
        {"NormalGreenDown", &TMain::mNormalGreenDownClick, [](TPreviewState &s) { s.NormalGreenDown = true; }},
        // Without a material there is no map to show alone.
        {"ShowNormalWithoutMaterial", &TMain::mShowNormalClick, [](TPreviewState &) {}},
        {"Reset", &TMain::mResetClick, [](TPreviewState &s) { s = TPreviewState{}; }},
        {"Popup", &TMain::PopupMenu1Popup, [](TPreviewState &) {}},
        {"Tick", &TMain::Timer1Timer, [](TPreviewState &) {}},
        {"FollowClipboard", &TMain::mFollowClipboardClick, [](TPreviewState &) {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each row keeps the rows independent: the change made by one cannot reach
        // the next.
        TMain form(nullptr);
        GoToKnownStart(form);
        // The same gestures on another form must give the same state. Otherwise the comparison
        // after the command would show differences that the command did not make.
        ASSERT_EQ(form.GetPreviewState(), start);
        std::invoke(c.Command, form, nullptr);
        // The change is applied to a copy, so start stays as it is for the rows that follow.
        TPreviewState expected = start;
        c.Change(expected);
        EXPECT_EQ(form.GetPreviewState(), expected);
        // The row's form is closed through its own handler before it is destroyed at the end of
        // the loop body; the action is not looked at afterwards.
        TCloseAction action = caHide;
        form.FormClose(&form, action);
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainTest, TheFormIsBuiltAsItsLayoutSays)
{
    EXPECT_EQ(Form->Name(), "Main");
    EXPECT_EQ(Form->Caption(), "Texture Tessellon");
    // The size the window has when it is not maximised. The form has not been shown yet, so the
    // maximised state below has not been applied to it.
    EXPECT_EQ(Form->Width(), 530);
    EXPECT_EQ(Form->Height(), 435);
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_EQ(Form->WindowState(), wsMaximized);
    EXPECT_EQ(Form->PopupMenu(), Form->PopupMenu1);
    EXPECT_TRUE(Form->OnClose());

    // Components in the declared order, named after their members.
    const std::vector<std::pair<std::string, TComponent *>> declared = {
        {"glv", Form->glv},
        {"PopupMenu1", Form->PopupMenu1},
        {"mPaste", Form->mPaste},
        {"mBar1", Form->mBar1},
        {"mTile2D", Form->mTile2D},
        {"mTileTileWall", Form->mTileTileWall},
        {"mTileFloor", Form->mTileFloor},
        {"mBar2", Form->mBar2},
        {"mScaleUp", Form->mScaleUp},
        {"mScaleDown", Form->mScaleDown},
        {"Timer1", Form->Timer1},
        {"mBar3", Form->mBar3},
        {"mMoreTiles", Form->mMoreTiles},
        {"mLessTiles", Form->mLessTiles},
        {"mBar4", Form->mBar4},
        {"mBilinearFiltering", Form->mBilinearFiltering},
        {"mReset", Form->mReset},
        {"mAbout", Form->mAbout},
        {"mBar5", Form->mBar5},
        {"mBar6", Form->mBar6},
        {"mOffset", Form->mOffset},
        {"mMirror", Form->mMirror},
        {"mTileAcross", Form->mTileAcross},
        {"mTileDown", Form->mTileDown},
        {"mBorders", Form->mBorders},
        {"mSeamHeat", Form->mSeamHeat},
        {"mOpen", Form->mOpen},
        {"mFollowClipboard", Form->mFollowClipboard},
        {"mBar7", Form->mBar7},
        {"mAlphaChecker", Form->mAlphaChecker},
        {"mAlphaCutout", Form->mAlphaCutout},
        {"mAlphaOpaque", Form->mAlphaOpaque},
        {"mAlphaChannel", Form->mAlphaChannel},
        {"mNextAlpha", Form->mNextAlpha},
        {"mBar8", Form->mBar8},
        {"mExposureUp", Form->mExposureUp},
        {"mExposureDown", Form->mExposureDown},
        {"mBar9", Form->mBar9},
        {"mShowPrevious", Form->mShowPrevious},
        {"mDifference", Form->mDifference},
        {"mBar10", Form->mBar10},
        {"mSrgbFiltering", Form->mSrgbFiltering},
        {"mMipLevels", Form->mMipLevels},
        {"mAnisotropy", Form->mAnisotropy},
        {"mAnisotropy1", Form->mAnisotropy1},
        {"mAnisotropy2", Form->mAnisotropy2},
        {"mAnisotropy4", Form->mAnisotropy4},
        {"mAnisotropy8", Form->mAnisotropy8},
        {"mAnisotropy16", Form->mAnisotropy16},
        {"mBreakUp", Form->mBreakUp},
        {"mRepetitionHeat", Form->mRepetitionHeat},
        {"mBar11", Form->mBar11},
        {"mLit", Form->mLit},
        {"mNormalGreenDown", Form->mNormalGreenDown},
        {"mShowAlbedo", Form->mShowAlbedo},
        {"mShowNormal", Form->mShowNormal},
        {"mShowRoughness", Form->mShowRoughness},
        {"mShowHeight", Form->mShowHeight},
        {"mShowOcclusion", Form->mShowOcclusion},
    };
    // Components without a name are skipped, so an unnamed helper does not disturb the order. A
    // new named component must be added to the list above at the place where the form creates it.
    std::vector<std::string> names;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (!Form->Components(i)->Name().empty())
            names.push_back(Form->Components(i)->Name());
    std::vector<std::string> expectedNames;
    // Two things are checked: that each name finds the very object its member points to, and, once
    // the names are collected, that the order is right.
    for (const auto &[name, component] : declared) {
        expectedNames.push_back(name);
        EXPECT_EQ(Form->FindComponent(name), component) << name;
    }
    // Comparing the whole lists makes an extra, a missing and a moved component all fail.
    EXPECT_EQ(names, expectedNames);

    EXPECT_EQ(Form->glv->Parent(), Form);
    EXPECT_EQ(Form->glv->Align(), alClient);
    // The viewport is aligned to the client area, so it already has the form's size before the
    // window is shown.
    EXPECT_EQ(Form->glv->Width(), 530);
    EXPECT_EQ(Form->glv->Height(), 435);
    EXPECT_TRUE(Form->glv->OnRender());
    EXPECT_TRUE(Form->Timer1->Enabled());
    // In milliseconds, so about 60 ticks a second.
    EXPECT_EQ(Form->Timer1->Interval(), 16u);
    EXPECT_TRUE(Form->Timer1->OnTimer());
    EXPECT_TRUE(Form->PopupMenu1->OnPopup());
    // Stored checked; the popup handler overwrites it before it is seen.
    EXPECT_TRUE(Form->mBilinearFiltering->Checked());
}

TEST_F(MainTest, OpensMaximisedAndRestoresTo530By435Centred)
{
    Form->Show();
    // Showing and resizing go through the X server and the window manager and finish later, so the
    // test polls for each result instead of reading it once.
    ASSERT_TRUE(WaitUntil([&] { return Form->glv->Exposed(); }));
    int areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
    GetScreenWorkArea(areaLeft, areaTop, areaWidth, areaHeight);
    // The form's own size leaves out the frame and title bar, hence the slack of 40 across and 80
    // down. On a work area of 1024 x 768 the client area must be wider than 984 and higher than
    // 688.
    ASSERT_TRUE(WaitUntil([&] { return Form->Width() > areaWidth - 40 && Form->Height() > areaHeight - 80; }))
        << "not maximised: " << Form->Width() << " x " << Form->Height();
    EXPECT_EQ(Form->WindowState(), wsMaximized);
    // The viewport follows the client area.
    EXPECT_TRUE(WaitUntil([&] { return Form->glv->Width() == Form->Width() && Form->glv->Height() == Form->Height(); }));

    Form->SetWindowState(wsNormal);
    ASSERT_TRUE(WaitUntil([&] { return Form->Width() == 530 && Form->Height() == 435; }))
        << "restored to " << Form->Width() << " x " << Form->Height();
    EXPECT_TRUE(WaitUntil([&] { return Form->glv->Width() == 530 && Form->glv->Height() == 435; }));
    // Centred on the work area, give or take the window manager's frame.
    int left = 0, top = 0, width = 0, height = 0;
    Form->GetWindowRect(left, top, width, height);
    // Centres are compared, not corners. On a work area 1024 wide that starts at 0, a window 530
    // wide with its left edge at 247 has its centre at 247 + 265 = 512. The vertical limit is the
    // wider of the two.
    EXPECT_NEAR(left + width / 2, areaLeft + areaWidth / 2, 16);
    EXPECT_NEAR(top + height / 2, areaTop + areaHeight / 2, 32);
}

TEST_F(MainTest, TheMenuHoldsItsItemsInDisplayOrder)
{
    // What one entry of the menu must show and run.
    struct TItem {
        TMenuItem *Item;
        const char *Caption;
        // A key alone is its key code, so 82 is 'R'. Ctrl adds 16384 and Shift 8192: 16384 + 86
        // ('V') = 16470 is the entry the open menu shows as Ctrl+V, and 8192 more gives 24662,
        // shown as Shift+Ctrl+V.
        TShortCut ShortCut;
        TCommand Handler; // null: none
    };
    // This is the order in the menu, which differs from the order in which the components are
    // declared: Reset is fourth here, and the bar and About come last. Next Alpha Display is
    // listed too, because a hidden item still counts among the root's items.
    const std::vector<TItem> items = {
        {Form->mPaste, "&Paste", 16470, &TMain::mPasteClick},
        {Form->mOpen, "&Open...", 16463, &TMain::mOpenClick},
        {Form->mFollowClipboard, "Follow &Clipboard", 24662, &TMain::mFollowClipboardClick},
        {Form->mReset, "&Reset", 82, &TMain::mResetClick},
        {Form->mBar1, "-", 0, nullptr},
        {Form->mTile2D, "&Tile 2D", 49, &TMain::mTile2DClick},
        {Form->mTileTileWall, "Tile &Wall", 50, &TMain::mTileTileWallClick},
        {Form->mTileFloor, "Tile &Floor", 51, &TMain::mTileFloorClick},
        {Form->mBar2, "-", 0, nullptr},
        {Form->mScaleUp, "Scale &Up", 187, &TMain::mScaleUpClick},
        {Form->mScaleDown, "Scale &Down", 189, &TMain::mScaleDownClick},
        {Form->mBar3, "-", 0, nullptr},
        {Form->mMoreTiles, "&More Tiles", 221, &TMain::mMoreTilesClick},
        {Form->mLessTiles, "&Less Tiles", 219, &TMain::mLessTilesClick},
        {Form->mBar4, "-", 0, nullptr},
        {Form->mBilinearFiltering, "&Bilinear Filtering", 70, &TMain::mBilinearFilteringClick},
        {Form->mBar6, "-", 0, nullptr},
        {Form->mOffset, "Half-Tile &Offset", 79, &TMain::mOffsetClick},
        {Form->mMirror, "&Mirrored Tiles", 77, &TMain::mMirrorClick},
        {Form->mTileAcross, "Tile &Across", 88, &TMain::mTileAcrossClick},
        {Form->mTileDown, "Tile &Down", 89, &TMain::mTileDownClick},
        {Form->mBorders, "Tile &Borders", 71, &TMain::mBordersClick},
        {Form->mSeamHeat, "Seam &Heat", 72, &TMain::mSeamHeatClick},
        {Form->mBar7, "-", 0, nullptr},
        {Form->mAlphaChecker, "Alpha: Over &Checker", 0, &TMain::mAlphaCheckerClick},
        {Form->mAlphaCutout, "&Cutout", 0, &TMain::mAlphaCutoutClick},
        {Form->mAlphaOpaque, "&Ignore Alpha", 0, &TMain::mAlphaOpaqueClick},
        {Form->mAlphaChannel, "Alpha &Only", 0, &TMain::mAlphaChannelClick},
        {Form->mNextAlpha, "Next Alpha Display", 'A', &TMain::mNextAlphaClick},
        {Form->mBar8, "-", 0, nullptr},
        {Form->mExposureUp, "Exposure Up", VK_OEM_PERIOD, &TMain::mExposureUpClick},
        {Form->mExposureDown, "Exposure Down", VK_OEM_COMMA, &TMain::mExposureDownClick},
        {Form->mBar9, "-", 0, nullptr},
        {Form->mShowPrevious, "Show &Previous", 80, &TMain::mShowPreviousClick},
        {Form->mDifference, "&Difference", 68, &TMain::mDifferenceClick},
        {Form->mBar10, "-", 0, nullptr},
        {Form->mSrgbFiltering, "s&RGB Filtering", 0, &TMain::mSrgbFilteringClick},
        {Form->mMipLevels, "&Mip Levels", 0, &TMain::mMipLevelsClick},
        {Form->mAnisotropy, "&Anisotropy", 0, nullptr},
        {Form->mBreakUp, "&Break Up Tiling", 'B', &TMain::mBreakUpClick},
        {Form->mRepetitionHeat, "&Repetition Heat", 0, &TMain::mRepetitionHeatClick},
        {Form->mBar11, "-", 0, nullptr},
        {Form->mLit, "&Lit", 'L', &TMain::mLitClick},
        {Form->mNormalGreenDown, "Normal Map Green &Down", 'N', &TMain::mNormalGreenDownClick},
        {Form->mShowAlbedo, "Show Map: Albedo", '4', &TMain::mShowAlbedoClick},
        {Form->mShowNormal, "Show Map: Normal", '5', &TMain::mShowNormalClick},
        {Form->mShowRoughness, "Show Map: Roughness", '6', &TMain::mShowRoughnessClick},
        {Form->mShowHeight, "Show Map: Height", '7', &TMain::mShowHeightClick},
        {Form->mShowOcclusion, "Show Map: Occlusion", '8', &TMain::mShowOcclusionClick},
        {Form->mBar5, "-", 0, nullptr},
        {Form->mAbout, "&About...", 0, &TMain::mAboutClick},
    };
    TMenuItem *root = Form->PopupMenu1->Items();
    // Fatal, because the loop below uses the table's positions as indexes into the menu.
    ASSERT_EQ(root->Count(), int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].Caption);
        EXPECT_EQ(root->Items(int(i)), items[i].Item);
        EXPECT_EQ(items[i].Item->Caption(), items[i].Caption);
        EXPECT_EQ(items[i].Item->ShortCut(), items[i].ShortCut);
        // This only tells whether a handler is set. Which one it is shows further down, from its
        // effect.
        EXPECT_EQ(bool(items[i].Item->OnClick()), items[i].Handler != nullptr);
    }
    // The anisotropy submenu: each item chooses its own.
    const std::vector<std::pair<TMenuItem *, const char *>> anisotropies = {
        {Form->mAnisotropy1, "&1"}, {Form->mAnisotropy2, "&2"}, {Form->mAnisotropy4, "&4"},
        {Form->mAnisotropy8, "&8"}, {Form->mAnisotropy16, "1&6"}};
    ASSERT_EQ(Form->mAnisotropy->Count(), int(anisotropies.size()));
    for (size_t i = 0; i < anisotropies.size(); ++i) {
        SCOPED_TRACE(anisotropies[i].second);
        EXPECT_EQ(Form->mAnisotropy->Items(int(i)), anisotropies[i].first);
        EXPECT_EQ(anisotropies[i].first->Caption(), anisotropies[i].second);
        anisotropies[i].first->Click();
        // The values in the order of the submenu: for i = 2 the item is mAnisotropy4 and the
        // setting must be 4.
        EXPECT_EQ(Form->GetPreviewState().Anisotropy, (std::vector<int>{1, 2, 4, 8, 16}[i]));
        // The marks are brought up to date by the popup handler and not by the click, so it has to
        // run before they are read.
        Form->PopupMenu1Popup(nullptr);
        for (const auto &[other, caption] : anisotropies)
            EXPECT_EQ(other->Checked(), other == anisotropies[i].first) << caption;
    }
    // The loop above ends with anisotropy 16. The reference forms below never set it, so it must
    // be back at its default for the two states to match.
    Form->mResetClick(nullptr);
    // Each item runs its own handler: compared with a second form that
    // calls the handler directly.
    for (const TItem &entry : items) {
        // Separators and the Anisotropy parent have no handler to compare. Paste, About and Open
        // work on the clipboard, a message or a dialog, so a comparison of preview states is no
        // test of them.
        if (!entry.Handler || entry.Handler == &TMain::mPasteClick || entry.Handler == &TMain::mAboutClick ||
            entry.Handler == &TMain::mOpenClick)
            continue;
        SCOPED_TRACE(entry.Caption);
        // The round starts away from the defaults, at scale 2 with an extra tile in the floor
        // view, so that commands like Tile 2D, Less Tiles and Reset have something to change.
        Form->mScaleUpClick(nullptr);
        Form->mMoreTilesClick(nullptr);
        Form->mTileFloorClick(nullptr);
        const TPreviewState before = Form->GetPreviewState();
        // Built afresh and brought to the same state from the values in before, because there is
        // no single call here that copies a state to another form.
        TMain reference(nullptr);
        reference.SetTileMode(before.TileMode);
        reference.mScaleUpClick(nullptr);
        for (int i = 0; i < before.ExtraTiles; ++i)
            reference.mMoreTilesClick(nullptr);
        if (before.Bilinear)
            reference.mBilinearFilteringClick(nullptr);
        // Reset leaves lighting and the normal maps' convention as they are.
        if (before.Lit)
            reference.mLitClick(nullptr);
        if (before.NormalGreenDown)
            reference.mNormalGreenDownClick(nullptr);
        // Both forms must be equal before the command; otherwise equal or different states after
        // it would prove nothing.
        ASSERT_EQ(reference.GetPreviewState(), before);
        // The item is clicked on one form and the handler called directly on the other, so an item
        // wired to a handler with a different effect leaves the two states apart.
        entry.Item->Click();
        (reference.*entry.Handler)(nullptr);
        EXPECT_EQ(Form->GetPreviewState(), reference.GetPreviewState());
        // Clears what the command changed before the next entry. Settings that Reset keeps are
        // carried over, which is why the reference copies them.
        Form->mResetClick(nullptr);
        TCloseAction action = caHide;
        reference.FormClose(&reference, action);
    }
}

// Opening the menu sets each check mark from its own setting and no other:
// one command at a time, then the popup handler.
TEST_F(MainTest, EachCheckMarkFollowsItsOwnSetting)
{
    // The positions in this table are also the positions in the vectors of marks below, so a new
    // entry needs its starting mark added at the same place in start.
    const std::vector<std::pair<TMenuItem *, TCommand>> checkItems = {
        {Form->mFollowClipboard, &TMain::mFollowClipboardClick},
        {Form->mBilinearFiltering, &TMain::mBilinearFilteringClick},
        {Form->mOffset, &TMain::mOffsetClick},
        {Form->mMirror, &TMain::mMirrorClick},
        {Form->mTileAcross, &TMain::mTileAcrossClick},
        {Form->mTileDown, &TMain::mTileDownClick},
        {Form->mBorders, &TMain::mBordersClick},
        {Form->mSeamHeat, &TMain::mSeamHeatClick},
        {Form->mSrgbFiltering, &TMain::mSrgbFilteringClick},
        {Form->mMipLevels, &TMain::mMipLevelsClick},
        {Form->mBreakUp, &TMain::mBreakUpClick},
        {Form->mRepetitionHeat, &TMain::mRepetitionHeatClick},
        {Form->mLit, &TMain::mLitClick},
        {Form->mNormalGreenDown, &TMain::mNormalGreenDownClick},
    };
    // Runs the popup handler and reads the marks in the table's order. The handler must come
    // first, since a command changes the setting and not the mark: without it, the stored marks
    // would be compared.
    auto marks = [&] {
        Form->PopupMenu1Popup(nullptr);
        std::vector<bool> checked;
        for (const auto &[item, command] : checkItems)
            checked.push_back(item->Checked());
        return checked;
    };
    // On at the start are positions 4, 5 and 8: Tile Across, Tile Down and sRGB Filtering.
    const std::vector<bool> start = {false, false, false, false, true, true, false, false, true, false, false, false,
                                     false, false};
    ASSERT_EQ(marks(), start);
    for (size_t i = 0; i < checkItems.size(); ++i) {
        SCOPED_TRACE(checkItems[i].first->Caption());
        std::invoke(checkItems[i].second, Form, nullptr);
        std::vector<bool> expected = start;
        // Only this item's mark may flip, so a mark tied to the wrong setting fails here.
        expected[i] = !expected[i];
        EXPECT_EQ(marks(), expected);
        // Running the command a second time must undo it, which also gives the next item the same
        // start.
        std::invoke(checkItems[i].second, Form, nullptr);
        EXPECT_EQ(marks(), start);
    }
    // Items without a mark never get one.
    TMenuItem *root = Form->PopupMenu1->Items();
    // Over Checker is marked from the start, so the alpha displays are left out of the check for
    // unmarked items; the radio group test covers them.
    const std::vector<TMenuItem *> alphaItems = {Form->mAlphaChecker, Form->mAlphaCutout, Form->mAlphaOpaque,
                                                 Form->mAlphaChannel};
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        // What remains includes the separators, the Anisotropy parent and the map displays, and
        // none of these may carry a mark in this state.
        const bool isCheckItem = std::any_of(checkItems.begin(), checkItems.end(),
                                             [item](const auto &entry) { return entry.first == item; }) ||
                                 std::find(alphaItems.begin(), alphaItems.end(), item) != alphaItems.end();
        if (!isCheckItem) {
            EXPECT_FALSE(item->Checked()) << item->Caption();
        }
    }
}

// The alpha displays are a radio group: exactly the chosen one is marked,
// key A's command goes through them in the menu's order, Reset goes back to
// Over Checker.
TEST_F(MainTest, TheAlphaDisplaysAreOneRadioGroup)
{
    // In menu order; the positions are what marked returns and what the steps below count through.
    const std::vector<TMenuItem *> items = {Form->mAlphaChecker, Form->mAlphaCutout, Form->mAlphaOpaque,
                                            Form->mAlphaChannel};
    // Returns all marked positions and not just the first, so that no mark and two marks both fail
    // the comparison with a single one.
    auto marked = [&] {
        Form->PopupMenu1Popup(nullptr);
        std::vector<int> on;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->Checked())
                on.push_back(int(i));
        return on;
    };
    EXPECT_EQ(marked(), std::vector<int>{0});
    // Four steps go once round: 1, 2, 3 and then 4 % 4 = 0, back at Over Checker.
    for (int step = 1; step <= 4; ++step) {
        // The item is hidden, yet clicking it must still run its command.
        Form->mNextAlpha->Click();
        EXPECT_EQ(marked(), std::vector<int>{step % 4});
    }
    Form->mAlphaChannel->Click();
    EXPECT_EQ(marked(), std::vector<int>{3});
    EXPECT_FALSE(Form->mNextAlpha->Visible()) << "key A only";
    Form->mExposureUpClick(nullptr);
    Form->mExposureUpClick(nullptr);
    // The exposure is in the caption only while it is not zero: two steps up read as +2, and Reset
    // takes the suffix away again.
    EXPECT_EQ(Form->Caption(), "Texture Tessellon - exposure +2");
    Form->mResetClick(nullptr);
    EXPECT_EQ(marked(), std::vector<int>{0});
    EXPECT_EQ(Form->GetPreviewState(), TPreviewState{});
    EXPECT_EQ(Form->Caption(), "Texture Tessellon");
}

TEST_F(MainTest, AboutShowsTheVersionTwoLineBreaksAndOneLine)
{
    Form->mAbout->Click();
    // Fatal, because the first message is read right after it.
    ASSERT_EQ(Messages.size(), 1u);
    const std::string &text = Messages[0].Text;
    const std::string head = "Texture Tessellon version 1.0\r\n\r\n";
    // If the text is shorter than the head, substr(0, n) simply returns all of it and the
    // comparison fails. That must stop the test, since the substr below throws when it starts past
    // the end of the text.
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string notice = text.substr(head.size());
    // The wording of the notice is left free; it only has to be there and to have no line break of
    // its own.
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(notice.find_first_of("\r\n"), std::string::npos) << "the notice is one line";
    EXPECT_EQ(Messages[0].Kind, mkInformation);
}

// Opens the menu as a right click would and records what it shows, then
// closes it without choosing.
std::vector<TPopupMenu::TShownItem> ShownWhenOpened(TMain *form)
{
    // Filled by the timer while the menu is open. Popup returns only once the menu has closed, so
    // the reading and closing have to happen from inside it.
    std::vector<TPopupMenu::TShownItem> shown;
    TTimer closer(nullptr);
    closer.SetInterval(20);
    closer.SetOnTimer([&](TObject *) {
        // A tick that comes before the menu is open does nothing, and the next one, 20 ms later,
        // tries again.
        if (!form->PopupMenu1->IsOpen())
            return;
        shown = form->PopupMenu1->ShownItems();
        form->PopupMenu1->CloseMenu();
    });
    closer.SetEnabled(true);
    form->PopupMenu1->Popup(100, 100);
    // Stopped before returning, as the callback refers to local variables of this function.
    closer.SetEnabled(false);
    return shown;
}

TEST_F(MainTest, TheCheckMarkFollowsBilinearWhenTheMenuOpens)
{
    ShowAt(200, 150);
    // An ASSERT that fails inside ShowAt only leaves ShowAt, so the test has to check for it and
    // stop here itself.
    if (HasFatalFailure())
        return;
    // The filter is off, on and off again, so the mark is seen to change both ways. Follow
    // Clipboard is chosen at the end of round 1 and so must be marked in round 2 alone.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const bool bilinear = round == 1;
        // The command toggles, so it runs only when the setting is not yet the one this round
        // wants.
        if (Form->GetBilinear() != bilinear)
            Form->mBilinearFilteringClick(nullptr);
        // The menu is really opened here, so the marks come from the popup handler as the menu
        // itself runs it, not from a direct call.
        const std::vector<TPopupMenu::TShownItem> shown = ShownWhenOpened(Form);
        // Every item but the hidden Next Alpha Display, which is key A alone.
        ASSERT_EQ(shown.size(), 50u);
        EXPECT_EQ(Form->mBilinearFiltering->Checked(), bilinear);
        EXPECT_EQ(shown[15].Text, "&Bilinear Filtering");
        EXPECT_EQ(shown[15].Checked, bilinear);
        // Follow Clipboard is off until chosen, and its mark follows it.
        EXPECT_EQ(shown[2].Text, "Follow &Clipboard");
        EXPECT_EQ(shown[2].Checked, round == 2);
        // The shortcuts are shown beside the captions.
        EXPECT_EQ(shown[0].ShortCutText, "Ctrl+V");
        EXPECT_EQ(shown[1].ShortCutText, "Ctrl+O");
        EXPECT_EQ(shown[2].ShortCutText, "Shift+Ctrl+V");
        EXPECT_EQ(shown[3].ShortCutText, "R");
        EXPECT_TRUE(shown[4].Separator);
        EXPECT_EQ(shown[5].ShortCutText, "1");
        EXPECT_EQ(shown[9].ShortCutText, "=");
        EXPECT_EQ(shown[10].ShortCutText, "-");
        EXPECT_EQ(shown[12].ShortCutText, "]");
        EXPECT_EQ(shown[13].ShortCutText, "[");
        EXPECT_EQ(shown[15].ShortCutText, "F");
        // The string holds one key for each item in turn: i = 17 is Half-Tile Offset with 'O', and
        // i = 22 is Seam Heat with 'H'.
        for (int i = 17; i <= 22; ++i)
            EXPECT_EQ(shown[size_t(i)].ShortCutText, std::string(1, "OMXYGH"[i - 17]));
        EXPECT_EQ(shown[24].Text, "Alpha: Over &Checker");
        EXPECT_TRUE(shown[24].Checked);
        // From here on the positions are one lower than in the menu's own list: Exposure Up is
        // item 30 there and 29 here, since the hidden Next Alpha Display at 28 is not shown.
        // Adding an item to the menu moves the numbers after it.
        EXPECT_EQ(shown[29].ShortCutText, ".");
        EXPECT_EQ(shown[30].ShortCutText, ",");
        EXPECT_EQ(shown[32].ShortCutText, "P");
        EXPECT_EQ(shown[33].ShortCutText, "D");
        EXPECT_EQ(shown[35].Text, "s&RGB Filtering");
        EXPECT_TRUE(shown[35].Checked) << "on as the program starts";
        EXPECT_EQ(shown[37].Text, "&Anisotropy");
        EXPECT_EQ(shown[38].ShortCutText, "B");
        // Works like the string above: i = 41 is Lit with 'L', and i = 47 is Show Map: Occlusion
        // with '8'.
        for (int i = 41; i <= 47; ++i)
            EXPECT_EQ(shown[size_t(i)].ShortCutText, std::string(1, "LN45678"[i - 41]));
        EXPECT_EQ(shown[49].Text, "&About...");
        EXPECT_EQ(shown[49].ShortCutText, "");
        if (round == 1)
            Form->mFollowClipboardClick(nullptr);
    }
}
} // namespace

// Keys pressed on the real keyboard of the X server (XTEST, through
// xdotool) while the form is the active window.
class KeyTest : public MainTest {
protected:
    // Shows the form, makes it the active window and hooks the unmatched keys, in that order; the
    // closing Press proves that keys arrive before a test begins.
    void SetUp() override
    {
        MainTest::SetUp();
        ShowAt(240, 180);
        // Without a shown window there is nothing for xdotool to activate.
        if (HasFatalFailure())
            return;
        const std::string id = std::to_string(Form->NativeWindowId());
        // With --sync, xdotool returns only after the window has become active. Keys sent earlier
        // could go to some other window.
        ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + id + " >/dev/null 2>&1"), 0);
        // Keys that match no shortcut end here, from whichever window has
        // the keyboard.
        // Modifier keys on their own are left out.
        auto record = [this](TObject *, uint16_t &key, TShiftState shift) {
            // For ctrl+2, xdotool presses Ctrl as a key of its own. If it were recorded, the tests
            // that expect exactly one unmatched key would find two.
            if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_NUMLOCK)
                Unmatched.push_back({key, shift});
        };
        Form->SetOnKeyDown(record);
        Form->glv->SetOnKeyDown(record);
        // The window has the keyboard once a key pressed now reaches it.
        Press("");
    }

    // Presses the keys (xdotool names) and waits until all of them have
    // been handled: a marker key that matches nothing comes last.
    void Press(const std::string &keys)
    {
        // The wait below looks at the last entry, so what an earlier call left behind must be gone
        // first.
        Unmatched.clear();
        ASSERT_EQ(RunWhileHandlingEvents("xdotool key --delay 30 " + keys + " F12"), 0) << keys;
        // VK_F1 + 11 is F12. Keys arrive in the order they were pressed, so once the marker is
        // here, the ones before it have been handled.
        ASSERT_TRUE(WaitUntil([&] { return !Unmatched.empty() && Unmatched.back().first == VK_F1 + 11; }))
            << "the marker key never arrived after " << keys;
        // Takes the marker off again, leaving the caller's own keys: an empty list means that all
        // of them matched a shortcut.
        Unmatched.pop_back();
    }

    // Key code and modifiers of each key that no shortcut took since the last Press began, in
    // order of arrival.
    std::vector<std::pair<uint16_t, TShiftState>> Unmatched;
};

TEST_F(KeyTest, EveryShortcutRunsItsCommand)
{
    struct TKeyCase {
        // Key names as xdotool knows them, separated by spaces and pressed one after another.
        const char *Keys;
        TPreviewState Expected;
    };
    // Cumulative: each row starts where the one before ended.
    const TKeyCase cases[] = {
        {"2", {.TileMode = tmTileWall}},
        {"3", {.TileMode = tmTileFloor}},
        {"1", {}},
        {"equal", {.Scale = 2.0f}},
        {"minus minus minus minus minus", {.Scale = 0.125f}},
        {"bracketright bracketright", {.Scale = 0.125f, .ExtraTiles = 2}},
        {"bracketleft", {.Scale = 0.125f, .ExtraTiles = 1}},
        {"f", {.Scale = 0.125f, .ExtraTiles = 1, .Bilinear = true}},
        {"o m x y g h", {.Scale = 0.125f, .ExtraTiles = 1, .Bilinear = true, .Offset = true, .Mirror = true,
                         .TileAcross = false, .TileDown = false, .Borders = true, .Heat = true}},
        {"3 r", {}},
        {"a a", {.Alpha = amOpaque}},
        {"period period comma period", {.Alpha = amOpaque, .Exposure = 2.0f}},
        {"r", {}},
    };
    // The steps run on one form. From scale 2, five presses of minus go 1, 0.5, 0.25, 0.125 and
    // stay there. Two presses of A go from Over Checker through Cutout to Ignore Alpha. Period,
    // period, comma, period adds up to an exposure of 2.
    for (const TKeyCase &c : cases) {
        SCOPED_TRACE(c.Keys);
        Press(c.Keys);
        EXPECT_EQ(Form->GetPreviewState(), c.Expected);
        EXPECT_TRUE(Unmatched.empty()) << "a shortcut key went unmatched";
    }
    Fake.Offer(2, 2);
    Press("ctrl+v");
    // Exactly one open and one close: a single key press must not paste twice, and the clipboard
    // must be released.
    EXPECT_EQ(Fake.Opens, 1) << "Ctrl+V pasted";
    EXPECT_EQ(Fake.Closes, 1);
    // The paste may still be running after the key has been handled, so the texture is read only
    // when it has ended.
    EXPECT_TRUE(WaitUntil([&] { return !Form->Pasting(); }));
    EXPECT_EQ(Form->GetTexture().GetWidth(), 2u);
}

// Ctrl+O on the real keyboard opens the picture chooser; a file chosen there
// shows.
TEST_F(KeyTest, CtrlOOpensThePictureChooser)
{
    if (HasFatalFailure())
        return;
    TTempFolder folder;
    const std::string path = folder.Write("chosen.bmp", EncodeBmp24(2, 2, std::vector<uint32_t>(4, 0xFF0000)));
    // This has to be in place before the key is pressed, because it applies to the next dialog
    // that opens.
    AcceptNextFileDialog(path.c_str());
    // Press is not used here: it would send F12 while the chooser may have the keyboard, and then
    // wait for a marker that never reaches the form.
    ASSERT_EQ(RunWhileHandlingEvents("xdotool key ctrl+o"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Form->GetTexture().GetWidth() == 2u; }));
    EXPECT_EQ(LastClosedDialogTitle(), "Open Picture");
    // A flat picture: its seams score 1, after the file name.
    EXPECT_EQ(Form->Caption(), "Texture Tessellon - chosen.bmp (2 x 2) - seam x 1.0, y 1.0, repeat 1.0");

    // The same shortcut switches following on and then off again. This also shows that the form
    // has the keyboard back after the dialog.
    Press("ctrl+shift+v");
    EXPECT_TRUE(Form->GetFollower().Enabled());
    Press("ctrl+shift+v");
    EXPECT_FALSE(Form->GetFollower().Enabled());
}

TEST_F(KeyTest, KeysWithOtherModifiersOrOnTheKeypadMatchNothing)
{
    // With Num Lock on, the keypad sends its number keys; without it, KP_1 would not arrive as
    // VK_NUMPAD0 + 1. The state belongs to the X server's keyboard and outlives this form, so the
    // last Press of the test switches it back.
    Press("Num_Lock");
    struct TKeyCase {
        const char *Keys;
        // The key code and modifiers that must reach the form's own key handler, showing that the
        // key arrived and was left alone by the shortcuts.
        uint16_t Key;
        TShiftState Shift;
    };
    // Most rows are near misses of a shortcut: the same digit on the keypad, or the right key with
    // a modifier too many. The last has a modifier too few.
    const TKeyCase cases[] = {
        {"shift+equal", VK_OEM_PLUS, ssShift}, // '+' on the =/+ key is not Scale Up
        {"KP_1", VK_NUMPAD0 + 1, 0},
        {"KP_2", VK_NUMPAD0 + 2, 0},
        {"KP_3", VK_NUMPAD0 + 3, 0},
        {"KP_Add", VK_ADD, 0},
        {"KP_Subtract", VK_SUBTRACT, 0},
        {"ctrl+2", '2', ssCtrl},
        {"shift+f", 'F', ssShift},
        {"alt+r", 'R', ssAlt},
        {"v", 'V', 0}, // Paste wants Ctrl
    };
    Form->mTileFloorClick(nullptr); // so that 1 would show
    for (const TKeyCase &c : cases) {
        SCOPED_TRACE(c.Keys);
        Press(c.Keys);
        // In the floor view a wrong match shows in the state: KP_2 or ctrl+2 would give the wall,
        // alt+r would reset to 2D and shift+f would turn the filter on.
        EXPECT_EQ(Form->GetPreviewState(), TPreviewState{.TileMode = tmTileFloor});
        // Fatal, because the first entry is read next.
        ASSERT_EQ(Unmatched.size(), 1u);
        EXPECT_EQ(Unmatched[0].first, c.Key);
        // Only Shift, Ctrl and Alt are compared; other bits in the shift state are masked out.
        EXPECT_EQ(Unmatched[0].second & (ssShift | ssCtrl | ssAlt), c.Shift);
    }
    Press("Num_Lock");
    // A plain V must not have pasted, which the preview state would not show.
    EXPECT_EQ(Fake.Opens, 0);
}

TEST_F(KeyTest, FTogglesFilteringWithoutOpeningTheMenu)
{
    // The stored check mark is on; only the menu's popup handler changes it.
    ASSERT_TRUE(Form->mBilinearFiltering->Checked());
    Press("f");
    EXPECT_TRUE(Form->GetBilinear());
    EXPECT_FALSE(Form->PopupMenu1->IsOpen());
    Press("f");
    EXPECT_FALSE(Form->GetBilinear());
    // The filter is off by now while the stored mark is still on, so the shortcut worked without
    // the popup handler.
    EXPECT_TRUE(Form->mBilinearFiltering->Checked()) << "the popup handler ran";
    // The third press leaves the filter on, which the menu must show as a mark when it is opened.
    Press("f");
    const std::vector<TPopupMenu::TShownItem> shown = ShownWhenOpened(Form);
    ASSERT_EQ(shown.size(), 50u);
    EXPECT_TRUE(shown[15].Checked);
}

TEST_F(KeyTest, ARightClickOpensTheMenuAtTheMouse)
{
    Form->mBilinearFilteringClick(nullptr);
    int x = 50, y = 40;
    // Turns the viewport position into a screen position in place, since xdotool moves the mouse
    // in screen coordinates.
    Form->glv->ClientToScreen(x, y);
    bool sawOpen = false;
    bool checkedWhenOpen = false;
    TTimer closer(nullptr);
    closer.SetInterval(20);
    // Much as in ShownWhenOpened, but here the click opens the menu, so the timer must already be
    // running when the click is sent.
    closer.SetOnTimer([&](TObject *) {
        if (!Form->PopupMenu1->IsOpen())
            return;
        sawOpen = true;
        const auto shown = Form->PopupMenu1->ShownItems();
        // The count is checked first, so that item 15 is never read from a shorter list; a wrong
        // count then shows as a missing mark.
        checkedWhenOpen = shown.size() == 50 && shown[15].Checked;
        Form->PopupMenu1->CloseMenu();
    });
    closer.SetEnabled(true);
    // Button 3 is the right mouse button in X.
    ASSERT_EQ(RunWhileHandlingEvents("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                     " click 3"),
              0);
    // The click may be handled after xdotool has returned, so the timer is kept running until the
    // menu has been seen open.
    EXPECT_TRUE(WaitUntil([&] { return sawOpen; }));
    closer.SetEnabled(false);
    EXPECT_TRUE(checkedWhenOpen);
    EXPECT_TRUE(Form->mBilinearFiltering->Checked());
}
