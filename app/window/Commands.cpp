// The rows of the window's command table, and the command half of TMain: its
// menu made from the table, the check marks read through it, and the
// handlers that apply the preview commands.

#include "app/window/Commands.h"

#include <stdexcept>

#include "app/window/Main.h"
#include "image/LinearLight.h"
#include "texture/ColourRemake.h"
#include "toolkit/MessageBox.h"

namespace {

// The check mark of one of the preview state's on/off settings.
template <bool TPreviewState::*Setting>
bool PreviewSetting(TMain &Form)
{
    // The setting is a template argument, so each instantiation is a plain function that fits the
    // table's Checked pointer and needs no captured data.
    return Form.GetPreviewState().*Setting;
}

// Following is kept by the window's follower and not in the preview state, so PreviewSetting
// cannot read it.
bool FollowingClipboard(TMain &Form) { return Form.GetFollower().Enabled(); }

// The mark of one alpha display: on for the one chosen.
template <TAlphaMode Mode>
bool AlphaShown(TMain &Form)
{
    // Alpha holds a single value, so of the rows using this at most one is marked, without any
    // radio grouping in the menu.
    return Form.GetPreviewState().Alpha == Mode;
}

// This setting belongs to the whole program and not to a form; the parameter is there only to
// match the type of Checked.
bool FilteringInLight(TMain &) { return SrgbFiltering(); }

// The mark of one anisotropy: on for the one chosen, or, while none is, for
// the largest the driver offers.
template <int N>
bool AnisotropyChosen(TMain &Form)
{
    const int chosen = Form.GetPreviewState().Anisotropy;
    // Zero stands for no choice. A choice keeps its own mark even above what the driver offers:
    // with 16 chosen and a driver limit of 8, the mark stays on 16.
    if (chosen != 0)
        return chosen == N;
    // Picks the largest N within the driver's limit. With a limit of 8, N = 8 passes (8 <= 8 and
    // 16 > 8), while N = 4 fails because 8 > 8 is false. The N == 16 case keeps the top item
    // marked for a limit of 32 or more, where doubling would rule it out. A limit of 0, before the
    // first frame, marks nothing.
    return float(N) <= Form.GetDriverAnisotropy() && (N == 16 || float(2 * N) > Form.GetDriverAnisotropy());
}

// The mark of one Show Map item: on while that map shows alone.
template <int Kind>
bool MapShown(TMain &Form)
{
    // ShowMap is -1 while no map shows alone, which matches none of the kinds 0 to 4, so all five
    // marks are off.
    return Form.GetPreviewState().ShowMap == Kind;
}

// Bilinear Filtering is made checked although filtering starts off, as the
// form was laid out; Tile Across and Tile Down start on and are made checked.
const TCommand Rows[] = {
    {&TMain::mPaste, "mPaste", "&Paste", ShortCut('V', ssCtrl), &TMain::mPasteClick},
    {&TMain::mOpen, "mOpen", "&Open...", ShortCut('O', ssCtrl), &TMain::mOpenClick},
    {&TMain::mFollowClipboard, "mFollowClipboard", "Follow &Clipboard", ShortCut('V', ssCtrl | ssShift),
     &TMain::mFollowClipboardClick, FollowingClipboard},
    {&TMain::mReset, "mReset", "&Reset", ShortCut('R', 0), &TMain::mResetClick},
    {&TMain::mBar1, "mBar1", "-"},
    {&TMain::mTile2D, "mTile2D", "&Tile 2D", ShortCut('1', 0), &TMain::mTile2DClick},
    {&TMain::mTileTileWall, "mTileTileWall", "Tile &Wall", ShortCut('2', 0), &TMain::mTileTileWallClick},
    {&TMain::mTileFloor, "mTileFloor", "Tile &Floor", ShortCut('3', 0), &TMain::mTileFloorClick},
    {&TMain::mBar2, "mBar2", "-"},
    {&TMain::mScaleUp, "mScaleUp", "Scale &Up", ShortCut(VK_OEM_PLUS, 0), &TMain::mScaleUpClick},
    {&TMain::mScaleDown, "mScaleDown", "Scale &Down", ShortCut(VK_OEM_MINUS, 0), &TMain::mScaleDownClick},
    {&TMain::mBar3, "mBar3", "-"},
    {&TMain::mMoreTiles, "mMoreTiles", "&More Tiles", ShortCut(VK_OEM_6, 0), &TMain::mMoreTilesClick},
    {&TMain::mLessTiles, "mLessTiles", "&Less Tiles", ShortCut(VK_OEM_4, 0), &TMain::mLessTilesClick},
    {&TMain::mBar4, "mBar4", "-"},
    {&TMain::mBilinearFiltering, "mBilinearFiltering", "&Bilinear Filtering", ShortCut('F', 0),
     &TMain::mBilinearFilteringClick, PreviewSetting<&TPreviewState::Bilinear>, true},
    {&TMain::mBar6, "mBar6", "-"},
    {&TMain::mOffset, "mOffset", "Half-Tile &Offset", ShortCut('O', 0), &TMain::mOffsetClick,
     PreviewSetting<&TPreviewState::Offset>},
    {&TMain::mMirror, "mMirror", "&Mirrored Tiles", ShortCut('M', 0), &TMain::mMirrorClick,
     PreviewSetting<&TPreviewState::Mirror>},
    {&TMain::mTileAcross, "mTileAcross", "Tile &Across", ShortCut('X', 0), &TMain::mTileAcrossClick,
     PreviewSetting<&TPreviewState::TileAcross>, true},
    {&TMain::mTileDown, "mTileDown", "Tile &Down", ShortCut('Y', 0), &TMain::mTileDownClick,
     PreviewSetting<&TPreviewState::TileDown>, true},
    {&TMain::mBorders, "mBorders", "Tile &Borders", ShortCut('G', 0), &TMain::mBordersClick,
     PreviewSetting<&TPreviewState::Borders>},
    {&TMain::mSeamHeat, "mSeamHeat", "Seam &Heat", ShortCut('H', 0), &TMain::mSeamHeatClick,
     PreviewSetting<&TPreviewState::Heat>},
    {&TMain::mBar7, "mBar7", "-"},
    {&TMain::mAlphaChecker, "mAlphaChecker", "Alpha: Over &Checker", scNone, &TMain::mAlphaCheckerClick,
     AlphaShown<amChecker>, true},
    {&TMain::mAlphaCutout, "mAlphaCutout", "&Cutout", scNone, &TMain::mAlphaCutoutClick, AlphaShown<amCutout>},
    {&TMain::mAlphaOpaque, "mAlphaOpaque", "&Ignore Alpha", scNone, &TMain::mAlphaOpaqueClick, AlphaShown<amOpaque>},
    {&TMain::mAlphaChannel, "mAlphaChannel", "Alpha &Only", scNone, &TMain::mAlphaChannelClick,
     AlphaShown<amChannel>},
    {&TMain::mNextAlpha, "mNextAlpha", "Next Alpha Display", ShortCut('A', 0), &TMain::mNextAlphaClick},
    {&TMain::mBar8, "mBar8", "-"},
    {&TMain::mExposureUp, "mExposureUp", "Exposure Up", ShortCut(VK_OEM_PERIOD, 0), &TMain::mExposureUpClick},
    {&TMain::mExposureDown, "mExposureDown", "Exposure Down", ShortCut(VK_OEM_COMMA, 0),
     &TMain::mExposureDownClick},
    {&TMain::mBar9, "mBar9", "-"},
    {&TMain::mShowPrevious, "mShowPrevious", "Show &Previous", ShortCut('P', 0), &TMain::mShowPreviousClick,
     PreviewSetting<&TPreviewState::ShowPrevious>},
    {&TMain::mDifference, "mDifference", "&Difference", ShortCut('D', 0), &TMain::mDifferenceClick,
     PreviewSetting<&TPreviewState::Difference>},
    {&TMain::mBar10, "mBar10", "-"},
    {&TMain::mSrgbFiltering, "mSrgbFiltering", "s&RGB Filtering", scNone, &TMain::mSrgbFilteringClick,
     FilteringInLight, true},
    {&TMain::mMipLevels, "mMipLevels", "&Mip Levels", scNone, &TMain::mMipLevelsClick,
     PreviewSetting<&TPreviewState::MipLevels>},
    {&TMain::mAnisotropy, "mAnisotropy", "&Anisotropy"},
    {&TMain::mAnisotropy1, "mAnisotropy1", "&1", scNone, &TMain::mAnisotropyClick<1>, AnisotropyChosen<1>, false,
     &TMain::mAnisotropy},
    {&TMain::mAnisotropy2, "mAnisotropy2", "&2", scNone, &TMain::mAnisotropyClick<2>, AnisotropyChosen<2>, false,
     &TMain::mAnisotropy},
    {&TMain::mAnisotropy4, "mAnisotropy4", "&4", scNone, &TMain::mAnisotropyClick<4>, AnisotropyChosen<4>, false,
     &TMain::mAnisotropy},
    {&TMain::mAnisotropy8, "mAnisotropy8", "&8", scNone, &TMain::mAnisotropyClick<8>, AnisotropyChosen<8>, false,
     &TMain::mAnisotropy},
    {&TMain::mAnisotropy16, "mAnisotropy16", "1&6", scNone, &TMain::mAnisotropyClick<16>, AnisotropyChosen<16>,
     false, &TMain::mAnisotropy},
    {&TMain::mBreakUp, "mBreakUp", "&Break Up Tiling", ShortCut('B', 0), &TMain::mBreakUpClick,
     PreviewSetting<&TPreviewState::BreakUp>},
    {&TMain::mRepetitionHeat, "mRepetitionHeat", "&Repetition Heat", scNone, &TMain::mRepetitionHeatClick,
     PreviewSetting<&TPreviewState::RepetitionHeat>},
    {&TMain::mBar11, "mBar11", "-"},
    {&TMain::mLit, "mLit", "&Lit", ShortCut('L', 0), &TMain::mLitClick, PreviewSetting<&TPreviewState::Lit>},
    {&TMain::mNormalGreenDown, "mNormalGreenDown", "Normal Map Green &Down", ShortCut('N', 0),
     &TMain::mNormalGreenDownClick, PreviewSetting<&TPreviewState::NormalGreenDown>},
    {&TMain::mShowAlbedo, "mShowAlbedo", "Show Map: Albedo", ShortCut('4', 0), &TMain::mShowAlbedoClick,
     MapShown<0>},
    {&TMain::mShowNormal, "mShowNormal", "Show Map: Normal", ShortCut('5', 0), &TMain::mShowNormalClick,
     MapShown<1>},
    {&TMain::mShowRoughness, "mShowRoughness", "Show Map: Roughness", ShortCut('6', 0),
     &TMain::mShowRoughnessClick, MapShown<2>},
    {&TMain::mShowHeight, "mShowHeight", "Show Map: Height", ShortCut('7', 0), &TMain::mShowHeightClick,
     MapShown<3>},
    {&TMain::mShowOcclusion, "mShowOcclusion", "Show Map: Occlusion", ShortCut('8', 0),
     &TMain::mShowOcclusionClick, MapShown<4>},
    {&TMain::mBar5, "mBar5", "-"},
    {&TMain::mAbout, "mAbout", "&About...", scNone, &TMain::mAboutClick},
};

// Finds a row by comparing member pointers, so the order of the table does not matter here. The
// reference stays valid because Rows lives as long as the program.
const TCommand &CommandOf(TMenuItem *TMain::*Item)
{
    for (const TCommand &command : Rows)
        if (command.Item == Item)
            return command;
    // The window's constructor makes its items through this lookup, so an item listed there
    // without a row stops the window from being built instead of leaving a null member for later.
    throw std::logic_error("a menu item of the form has no row in the command table");
}

} // namespace

// The span points at the static table itself, so callers may keep it.
std::span<const TCommand> MenuCommands() { return Rows; }

// The constructor calls this several times, in the order of the form's layout. It only creates the
// items and stores them in their members; FillPopupMenu places them in the menu afterwards.
void TMain::MakeMenuItems(std::initializer_list<TMenuItem *TMain::*> Items)
{
    for (TMenuItem *TMain::*member : Items) {
        const TCommand &command = CommandOf(member);
        auto *item = new TMenuItem(this);
        item->SetName(command.Name);
        item->SetCaption(command.Caption);
        item->SetShortCut(command.Key);
        // Separators and the Anisotropy item that opens the submenu have no handler and get no
        // click event.
        if (command.Handler)
            item->SetOnClick(EventMethod(this, command.Handler));
        item->SetChecked(command.CheckedWhenMade);
        // The member named by the row now points at the new item; FillPopupMenu and
        // PopupMenu1Popup reach the item through it.
        this->*member = item;
    }
}

// Must run after every row's item and PopupMenu1 have been made, since it follows both the Item
// and the Parent member of each row. Adding in table order is what gives the menu its order.
void TMain::FillPopupMenu()
{
    // An item with a parent goes to the end of that submenu: the five anisotropy levels land under
    // Anisotropy, and the next item in the menu itself is Break Up Tiling.
    for (const TCommand &command : Rows)
        (command.Parent ? this->*command.Parent : PopupMenu1->Items())->Add(this->*command.Item);
}

// Marks are pulled from the state here, so the handlers need not touch them. A setting changed by
// a key or by opening a file is marked correctly the next time the menu opens.
void TMain::PopupMenu1Popup(TObject *)
{
    // Rows without a Checked function keep the mark they were made with.
    for (const TCommand &command : Rows)
        if (command.Checked)
            (this->*command.Item)->SetChecked(command.Checked(*this));
}

// Like the other handlers that only assign Preview, this asks for no paint. The timer's tick
// compares the frame to show with the last one drawn and repaints when they differ.
void TMain::SetTileMode(TTileMode Value) { Preview = WithTileMode(Preview, Value); }

void TMain::mTile2DClick(TObject *) { SetTileMode(tmTile2D); }

void TMain::mTileTileWallClick(TObject *) { SetTileMode(tmTileWall); }

void TMain::mTileFloorClick(TObject *) { SetTileMode(tmTileFloor); }

void TMain::mScaleUpClick(TObject *) { Preview = ScaledUp(Preview); }

void TMain::mScaleDownClick(TObject *) { Preview = ScaledDown(Preview); }

void TMain::mMoreTilesClick(TObject *) { Preview = MoreTiles(Preview); }

void TMain::mLessTilesClick(TObject *) { Preview = LessTiles(Preview); }

// The setting flipped here has to be the one named in the item's row, or the mark would follow
// something else. The same holds for each toggle below.
void TMain::mBilinearFilteringClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Bilinear); }

void TMain::mOffsetClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Offset); }

void TMain::mMirrorClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Mirror); }

void TMain::mTileAcrossClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::TileAcross); }

void TMain::mTileDownClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::TileDown); }

void TMain::mBordersClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Borders); }

// Only the flag changes here. The heat texture is made during the next paint, when the viewport's
// context is current.
void TMain::mSeamHeatClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Heat); }

void TMain::mAlphaCheckerClick(TObject *) { Preview = WithAlphaMode(Preview, amChecker); }

void TMain::mAlphaCutoutClick(TObject *) { Preview = WithAlphaMode(Preview, amCutout); }

void TMain::mAlphaOpaqueClick(TObject *) { Preview = WithAlphaMode(Preview, amOpaque); }

void TMain::mAlphaChannelClick(TObject *) { Preview = WithAlphaMode(Preview, amChannel); }

// Reached by its key alone, as the constructor hides the item. The marks of the four displays
// still follow, because they are read from the state.
void TMain::mNextAlphaClick(TObject *) { Preview = NextAlphaMode(Preview); }

// The title says the exposure.
void TMain::mExposureUpClick(TObject *)
{
    // The state has to change before ShowTitle, which copies the exposure from Preview into the
    // title.
    Preview = ExposureUp(Preview);
    ShowTitle();
}

void TMain::mExposureDownClick(TObject *)
{
    Preview = ExposureDown(Preview);
    ShowTitle();
}

void TMain::mShowPreviousClick(TObject *)
{
    // Unlike the plain toggles, this passes in both versions' sizes and whether a previous one is
    // held, since the view depends on them. The result is stored in the title, so the caption has
    // to be set again afterwards.
    Title.VersionView = ToggleVersionView(Preview, &TPreviewState::ShowPrevious, VersionSizes());
    ShowTitle();
}

void TMain::mDifferenceClick(TObject *)
{
    // Takes the same path as Show Previous. ShownFrame also checks that a previous version is held
    // before it draws either view.
    Title.VersionView = ToggleVersionView(Preview, &TPreviewState::Difference, VersionSizes());
    ShowTitle();
}

// Everything but the texture goes back to the start; the previous version
// stays, no longer shown.
void TMain::mResetClick(TObject *)
{
    Preview = ResetPreview(Preview);
    // This text belongs to a version view that the reset has just ended, so it must go before the
    // caption is rebuilt.
    Title.VersionView.clear();
    ShowTitle();
}

void TMain::mAboutClick(TObject *)
{
    // What the wall and floor sample with, whichever view is shown.
    const float chosen = float(Preview.Anisotropy);
    // Unknown (0) until a frame has asked the driver.
    Title.DriverAnisotropy = DriverAnisotropy;
    // Reports what is in effect and not just what was chosen. With 4 chosen and a limit of 16 it
    // is 4; with 16 chosen and a limit of 8 it is 8; with no choice it is the limit. While the
    // limit is still 0 the result is 0, and AboutMessage leaves the sentence out.
    Title.Anisotropy = chosen > 0.0f && chosen < DriverAnisotropy ? chosen : DriverAnisotropy;
    ShowMessage(AboutMessage(Title));
}

// The textures shown are made again from their pixels, the chosen way: the
// next frame sees their new revisions (a large texture's a little later: its
// levels are built off the window's thread, and it shows the old way until
// then).
void TMain::mSrgbFilteringClick(TObject *)
{
    // Flipped before the remakes, so that they work with the new setting. It stays flipped if the
    // context cannot be made ready; the textures are then left as they are.
    SetSrgbFiltering(!SrgbFiltering());
    if (!ViewGL.MakeReady())
        return;
    Remakes.Remake(Texture);
    // The previous version is remade too, so that switching between the versions or viewing their
    // difference compares textures made the same way.
    Remakes.Remake(Previous.GetTexture());
}

void TMain::mMipLevelsClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::MipLevels); }

void TMain::mBreakUpClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::BreakUp); }

// Turning this on shows nothing over the previous version or the difference: ShownFrame gives the
// repetition heat only to the current version's own view.
void TMain::mRepetitionHeatClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::RepetitionHeat); }

// Opening a file sets Lit and NormalGreenDown afresh, so a choice made with these two commands
// lasts only until then.
void TMain::mLitClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::Lit); }
void TMain::mNormalGreenDownClick(TObject *) { Preview = Toggled(Preview, &TPreviewState::NormalGreenDown); }
// The number must agree with the row's MapShown argument and with TMapKind. Albedo doubles as the
// way back: with map 2 showing alone, ShowMap(0) sets -1, and only a second call shows the albedo
// alone.
void TMain::mShowAlbedoClick(TObject *) { ShowMap(0); }
void TMain::mShowNormalClick(TObject *) { ShowMap(1); }
// Choosing the map already shown ends the single view: 2 while ShowMap is 2 gives -1. Choosing 3
// while it is 2 moves straight to map 3 if that is loaded.
void TMain::mShowRoughnessClick(TObject *) { ShowMap(2); }
void TMain::mShowHeightClick(TObject *) { ShowMap(3); }
// Without an active material, or when it has no such map loaded, ShowMap leaves the current view
// and its mark unchanged.
void TMain::mShowOcclusionClick(TObject *) { ShowMap(4); }
