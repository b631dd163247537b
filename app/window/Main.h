// TMain, the tool's only window: a tiled OpenGL preview with a popup menu of commands, fed its
// pictures by the picture feed, which costs nothing at rest: a tick repaints only on change.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/intake/ClipboardFollower.h"
#include "app/intake/FileSource.h"
#include "app/intake/PictureFeed.h"
#include "app/window/AboutBox.h"
#include "app/window/MaterialMaps.h"
#include "app/window/Placeholder.h"
#include "app/window/WindowTitle.h"
#include "app/window/PreviewNavigation.h"
#include "app/window/VersionView.h"
#include "app/window/ViewportGL.h"
#include "app/preview/PreviewCommands.h"
#include "app/preview/PreviewRenderer.h"
#include "app/preview/PreviewState.h"
#include "app/preview/RepetitionHeat.h"
#include "app/preview/SeamHeat.h"
#include "app/preview/TextureHeat.h"
#include "glview/OpenGLViewport.h"
#include "image/PowerOfTwo.h"
#include "toolkit/Form.h"
#include "toolkit/Menu.h"
#include "toolkit/Timer.h"
#include "texture/ColourRemake.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"

struct TDrop;

// Placeholder.h and AboutBox.h are included above so that DrawPlaceholder
// and AboutText are still found through this header.

// The tool's only window: an OpenGL viewport over the whole client area
// that shows Texture tiled in one of three views, a popup menu with every
// command (most also on a single key), and a timer that ticks about sixty
// times a second. The menu is built from the command table (Commands.h);
// the preview commands only apply the state changes of PreviewCommands.h,
// and the next tick sees the change and repaints. A tick at which nothing
// shown has changed draws nothing, so the window costs nothing at rest.
class TMain : public TForm {
public:
    // Components, in the order of the form's layout.
    TOpenGLViewport *glv;
    TPopupMenu *PopupMenu1;
    TMenuItem *mPaste;
    TMenuItem *mBar1;
    TMenuItem *mTile2D;
    TMenuItem *mTileTileWall;
    TMenuItem *mTileFloor;
    TMenuItem *mBar2;
    TMenuItem *mScaleUp;
    TMenuItem *mScaleDown;
    TTimer *Timer1;
    TMenuItem *mBar3;
    TMenuItem *mMoreTiles;
    TMenuItem *mLessTiles;
    TMenuItem *mBar4;
    TMenuItem *mBilinearFiltering;
    TMenuItem *mReset;
    TMenuItem *mAbout;
    TMenuItem *mBar5;
    TMenuItem *mOffset;
    TMenuItem *mMirror;
    TMenuItem *mTileAcross;
    TMenuItem *mTileDown;
    TMenuItem *mBorders;
    TMenuItem *mSeamHeat;
    TMenuItem *mBar6;
    TMenuItem *mOpen;
    TMenuItem *mFollowClipboard;
    TMenuItem *mBar7;
    TMenuItem *mAlphaChecker;
    TMenuItem *mAlphaCutout;
    TMenuItem *mAlphaOpaque;
    TMenuItem *mAlphaChannel;
    TMenuItem *mNextAlpha;
    TMenuItem *mBar8;
    TMenuItem *mExposureUp;
    TMenuItem *mExposureDown;
    TMenuItem *mBar9;
    TMenuItem *mShowPrevious;
    TMenuItem *mDifference;
    TMenuItem *mBar10;
    TMenuItem *mBar11;
    TMenuItem *mSrgbFiltering;
    TMenuItem *mMipLevels;
    TMenuItem *mAnisotropy;
    TMenuItem *mAnisotropy1;
    TMenuItem *mAnisotropy2;
    TMenuItem *mAnisotropy4;
    TMenuItem *mAnisotropy8;
    TMenuItem *mAnisotropy16;
    TMenuItem *mBreakUp;
    TMenuItem *mRepetitionHeat;
    TMenuItem *mLit;
    TMenuItem *mNormalGreenDown;
    TMenuItem *mShowAlbedo;
    TMenuItem *mShowNormal;
    TMenuItem *mShowRoughness;
    TMenuItem *mShowHeight;
    TMenuItem *mShowOcclusion;

    // Event handlers. None of them reads Sender. The menu's and the preview
    // commands' are in Commands.cpp.
    void glvRender(TObject *Sender);
    void mPasteClick(TObject *Sender);
    void mTile2DClick(TObject *Sender);
    void mTileTileWallClick(TObject *Sender);
    void mTileFloorClick(TObject *Sender);
    void mScaleUpClick(TObject *Sender);
    void mScaleDownClick(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void mMoreTilesClick(TObject *Sender);
    void mLessTilesClick(TObject *Sender);
    void mBilinearFilteringClick(TObject *Sender);
    void PopupMenu1Popup(TObject *Sender);
    void mResetClick(TObject *Sender);
    void mAboutClick(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void mOffsetClick(TObject *Sender);
    void mMirrorClick(TObject *Sender);
    void mTileAcrossClick(TObject *Sender);
    void mTileDownClick(TObject *Sender);
    void mBordersClick(TObject *Sender);
    void mSeamHeatClick(TObject *Sender);
    void glvMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void glvMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void glvMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void glvMouseWheel(TObject *Sender, TShiftState Shift, int Delta, int X, int Y);
    void mOpenClick(TObject *Sender);
    void mFollowClipboardClick(TObject *Sender);
    void mAlphaCheckerClick(TObject *Sender);
    void mAlphaCutoutClick(TObject *Sender);
    void mAlphaOpaqueClick(TObject *Sender);
    void mAlphaChannelClick(TObject *Sender);
    void mNextAlphaClick(TObject *Sender);
    void mExposureUpClick(TObject *Sender);
    void mExposureDownClick(TObject *Sender);
    void mShowPreviousClick(TObject *Sender);
    void mDifferenceClick(TObject *Sender);
    void mSrgbFilteringClick(TObject *Sender);
    void mMipLevelsClick(TObject *Sender);
    // The anisotropy items: N samples at most (1, 2, 4, 8 or 16).
    template <int N> void mAnisotropyClick(TObject *) { Preview.Anisotropy = N; }
    void mBreakUpClick(TObject *Sender);
    void mRepetitionHeatClick(TObject *Sender);
    void mLitClick(TObject *Sender);
    void mNormalGreenDownClick(TObject *Sender);
    void mShowAlbedoClick(TObject *Sender);
    void mShowNormalClick(TObject *Sender);
    void mShowRoughnessClick(TObject *Sender);
    void mShowHeightClick(TObject *Sender);
    void mShowOcclusionClick(TObject *Sender);
    // Files or picture data dropped onto the window.
    void FormDrop(const TDrop &Drop);

    // Shows the picture file and follows its saves from then on; a problem
    // is said in a message box.
    void OpenFile(const std::string &Path);

    explicit TMain(TComponent *Owner);
    // Leaves the GL texture alone: FormClose has released it.
    ~TMain() override;

    void SetTileMode(TTileMode Value);

    // The preview state, for reading.
    TTileMode GetTileMode() const { return Preview.TileMode; }
    const CTexture &GetTexture() const { return Texture; }
    float GetScale() const { return Preview.Scale; }
    int32_t GetExtraTiles() const { return Preview.ExtraTiles; }
    bool GetBilinear() const { return Preview.Bilinear; }
    // The seam scores of the texture shown; none for the placeholder.
    bool HasSeamScore() const { return Title.HasSeamScore; }
    const TWindowTitle &GetTitle() const { return Title; }
    // Whether a paste is under way: its picture is being fetched and decoded
    // off the user-interface thread, and its result has not arrived yet.
    bool Pasting() const { return Feed.Busy(); }
    TFileSource &GetFiles() { return Files; }
    const CPictureFeed &GetFeed() const { return Feed; }
    CPictureFeed &GetFeed() { return Feed; }
    // The version the texture shown replaced, when kept.
    const CPreviousVersion &GetPrevious() const { return Previous; }
    TClipboardFollower &GetFollower() { return Follower; }
    // The driver's largest anisotropy, as the last frame found it (0 before
    // any frame).
    float GetDriverAnisotropy() const { return DriverAnisotropy; }
    const CMaterialMaps &GetMaterial() const { return Material; }

    // Everything but the texture that the next frame shows.
    TPreviewState GetPreviewState() const;

    // Asks for a frame at the next tick even if nothing the window compares
    // has changed: for whoever changes what is shown by other means than
    // the preview state, the texture or the client size. Changes of those
    // three are seen without it.
    void PreviewChanged() { RedrawWanted = true; }

protected:
    // Takes drops once the window exists.
    void CreateHandle() override;

private:
    // Makes these menu items as their rows of the command table say
    // (Commands.h); PopupMenu1 does not hold them yet.
    void MakeMenuItems(std::initializer_list<TMenuItem *TMain::*> Items);
    // Puts every menu item into PopupMenu1, in the table's order.
    void FillPopupMenu();
    // What the feed says about a picture: a new one shows, or why not.
    void PictureOutcome(const TPictureOutcome &Outcome);
    // The caption, from the title's pieces and the feed's busy text: the one
    // place that writes it.
    void ShowTitle();
    // The sizes Show Previous and Difference are judged by.
    TVersionSizes VersionSizes() const;
    // A map of the material shown has arrived or failed: the title and the
    // frame follow.
    void MaterialChanged();
    // Show Map: the map of that kind alone, or the material again.
    void ShowMap(int Kind);

    // What a frame shows, the client size in device pixels. A tick draws
    // only when this differs from what the last frame showed.
    struct TShownFrame {
        TPreviewState State;
        TPreviewTexture Texture;
        // The material's other maps, reloaded on their own.
        std::array<uint64_t, MapKindCount> MapRevisions{};
        int ClientWidth = 0;
        int ClientHeight = 0;
        bool operator==(const TShownFrame &) const = default;
    };
    TShownFrame ShownFrame() const;
    // A pointer coordinate in device pixels, as the frame is drawn.
    int DevicePixels(int Logical) const;

    // Everything but the texture that the next frame shows.
    TPreviewState Preview;
    CPreviewNavigation Navigation;
    CTexture Texture;
    // The viewport's context, made ready for a paint or a picture.
    CViewportGL ViewGL{glv, Texture};
    // The seam heat of the texture shown, made when first asked for.
    TSeamScore Seams;
    CTextureHeat HeatTexture;
    CTextureHeat RepetitionHeat{MakeRepetitionHeatPicture};
    // The version Texture replaced, kept at the feed's hand-over, and its
    // heat, shown by Show Previous.
    CPreviousVersion Previous;
    CTextureHeat PreviousHeat;
    // What the last frame showed; no frame is drawn yet while RedrawWanted
    // has never been cleared.
    TShownFrame LastShown;
    bool RedrawWanted = true;
    // Ticks left until the client size counts as settled. A window system
    // may give the drawing surface its new size a little after the window
    // has it (Wayland sizes it at the next frame), and a frame drawn in
    // between lands in the old buffer and would stay. So the frame is drawn
    // again on the tick after a size change and once more when the size has
    // held for ResizeSettleLength ticks, not on every tick between: each of
    // those frames fills the whole window, and at the start they would
    // compete with the picture on its way.
    static constexpr int ResizeSettleLength = 30; // about half a second at the 16 ms tick
    int ResizeSettleTicks = 0;
    TWindowTitle Title;
    float DriverAnisotropy = 0.0f;
    // Every picture reaches Texture through the feed; the sources hand it
    // their requests.
    CPictureFeed Feed{[&gl = ViewGL] { return gl.MakeReady(); }, Texture, &Previous};
    TFileSource Files{Feed};
    TClipboardFollower Follower{Feed};
    // The maps beside the albedo, when the file opened belongs to a material.
    CMaterialMaps Material{[&gl = ViewGL] { return gl.MakeReady(); }, Files, [this] { MaterialChanged(); }};
    // Texture and the previous version made again when sRGB Filtering
    // changes; a large one off the window's thread.
    CColourRemake Remakes{[&gl = ViewGL] { return gl.MakeReady(); }};
};

extern TMain *Main;
