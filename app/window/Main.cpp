#include "app/window/Main.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "gl/EntryPoints.h"
#include "toolkit/Bitmap.h"
#include "platform/BusyCursor.h"
#include "app/intake/ClipboardPaste.h"
#include "app/intake/DroppedPicture.h"
#include "platform/DropTarget.h"
#include "toolkit/GLContext.h"
#include "toolkit/MessageBox.h"
#include "platform/PictureDialog.h"

TMain *Main = nullptr;

const char AboutText[] = "Texture Tessellon version 1.0\r\n\r\n"
                         "Copy a power-of-two bitmap in any image editor and press Ctrl+V here; "
                         "right-click for every command.";

namespace {

constexpr int32_t NoColourKey = -1;


} // namespace


void DrawPlaceholder(TBitmap &Bitmap)
{
    Bitmap.SetSize(32, 32);
    TCanvas &canvas = *Bitmap.Canvas;
    canvas.Pen->Color = clBlack;
    canvas.Brush->Color = clWhite;
    canvas.Rectangle(0, 0, 31, 31);
    canvas.MoveTo(0, 0);
    canvas.LineTo(32, 32);
    canvas.MoveTo(32, 0);
    canvas.LineTo(0, 32);
}

TMain::TMain(TComponent *Owner) : TForm(Owner)
{
    Feed.Listen([this](const TPictureOutcome &outcome) { PictureOutcome(outcome); });
    Feed.SetOnBusyChanged([this] { ShowTitle(); });
    SetName("Main");
    SetCaption(Title.Text());
    // The restored size, centred on the screen; the window opens maximised.
    SetBounds(0, 0, 530, 435);
    SetPosition(poScreenCenter);
    SetWindowState(wsMaximized);

    auto item = [this](const char *name, const char *caption, TShortCut shortCut, void (TMain::*handler)(TObject *)) {
        auto *menuItem = new TMenuItem(this);
        menuItem->SetName(name);
        menuItem->SetCaption(caption);
        menuItem->SetShortCut(shortCut);
        if (handler)
            menuItem->SetOnClick(EventMethod(this, handler));
        return menuItem;
    };

    glv = new TOpenGLViewport(this);
    glv->SetName("glv");
    glv->SetParent(this);
    glv->SetAlign(alClient);
    glv->SetOnRender(EventMethod(this, &TMain::glvRender));
    glv->SetOnMouseDown(EventMethod(this, &TMain::glvMouseDown));
    glv->SetOnMouseMove(EventMethod(this, &TMain::glvMouseMove));
    glv->SetOnMouseUp(EventMethod(this, &TMain::glvMouseUp));
    glv->SetOnMouseWheel(EventMethod(this, &TMain::glvMouseWheel));

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->SetOnPopup(EventMethod(this, &TMain::PopupMenu1Popup));

    mPaste = item("mPaste", "&Paste", 16470, &TMain::mPasteClick);
    mBar1 = item("mBar1", "-", scNone, nullptr);
    mTile2D = item("mTile2D", "&Tile 2D", 49, &TMain::mTile2DClick);
    mTileTileWall = item("mTileTileWall", "Tile &Wall", 50, &TMain::mTileTileWallClick);
    mTileFloor = item("mTileFloor", "Tile &Floor", 51, &TMain::mTileFloorClick);
    mBar2 = item("mBar2", "-", scNone, nullptr);
    mScaleUp = item("mScaleUp", "Scale &Up", 187, &TMain::mScaleUpClick);
    mScaleDown = item("mScaleDown", "Scale &Down", 189, &TMain::mScaleDownClick);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(16);
    Timer1->SetEnabled(true);
    Timer1->SetOnTimer(EventMethod(this, &TMain::Timer1Timer));

    mBar3 = item("mBar3", "-", scNone, nullptr);
    mMoreTiles = item("mMoreTiles", "&More Tiles", 221, &TMain::mMoreTilesClick);
    mLessTiles = item("mLessTiles", "&Less Tiles", 219, &TMain::mLessTilesClick);
    mBar4 = item("mBar4", "-", scNone, nullptr);
    mBilinearFiltering = item("mBilinearFiltering", "&Bilinear Filtering", 70, &TMain::mBilinearFilteringClick);
    mBilinearFiltering->SetChecked(true);
    mReset = item("mReset", "&Reset", 82, &TMain::mResetClick);
    mAbout = item("mAbout", "&About...", scNone, &TMain::mAboutClick);
    mBar5 = item("mBar5", "-", scNone, nullptr);
    mBar6 = item("mBar6", "-", scNone, nullptr);
    mOffset = item("mOffset", "Half-Tile &Offset", 79, &TMain::mOffsetClick);
    mMirror = item("mMirror", "&Mirrored Tiles", 77, &TMain::mMirrorClick);
    mTileAcross = item("mTileAcross", "Tile &Across", 88, &TMain::mTileAcrossClick);
    mTileAcross->SetChecked(true);
    mTileDown = item("mTileDown", "Tile &Down", 89, &TMain::mTileDownClick);
    mTileDown->SetChecked(true);
    mBorders = item("mBorders", "Tile &Borders", 71, &TMain::mBordersClick);
    mSeamHeat = item("mSeamHeat", "Seam &Heat", 72, &TMain::mSeamHeatClick);
    mOpen = item("mOpen", "&Open...", 16463, &TMain::mOpenClick);
    mFollowClipboard = item("mFollowClipboard", "Follow &Clipboard", 24662, &TMain::mFollowClipboardClick);

    // The order the menu shows them in.
    for (TMenuItem *menuItem :
         {mPaste, mOpen, mFollowClipboard, mReset, mBar1, mTile2D, mTileTileWall, mTileFloor, mBar2, mScaleUp,
          mScaleDown, mBar3, mMoreTiles, mLessTiles, mBar4, mBilinearFiltering, mBar6, mOffset, mMirror, mTileAcross,
          mTileDown, mBorders, mSeamHeat, mBar5, mAbout})
        PopupMenu1->Items()->Add(menuItem);

    SetPopupMenu(PopupMenu1);
    SetOnClose(EventMethod(this, &TMain::FormClose));
}

TMain::~TMain() = default;

void TMain::SetTileMode(TTileMode Value) { Preview.TileMode = Value; }

void TMain::mTile2DClick(TObject *) { SetTileMode(tmTile2D); }

void TMain::mTileTileWallClick(TObject *) { SetTileMode(tmTileWall); }

void TMain::mTileFloorClick(TObject *) { SetTileMode(tmTileFloor); }

void TMain::mScaleUpClick(TObject *) { Preview.Scale = 2.0f * Preview.Scale; }

void TMain::mScaleDownClick(TObject *)
{
    Preview.Scale = 0.5f * Preview.Scale;
    if (!(Preview.Scale >= CPreviewNavigation::MinScale))
        Preview.Scale = CPreviewNavigation::MinScale;
}

void TMain::mMoreTilesClick(TObject *) { Preview.ExtraTiles = Preview.ExtraTiles + 1; }

void TMain::mLessTilesClick(TObject *)
{
    Preview.ExtraTiles = Preview.ExtraTiles - 1;
    if (Preview.ExtraTiles < 0)
        Preview.ExtraTiles = 0;
}

void TMain::mBilinearFilteringClick(TObject *) { Preview.Bilinear = !Preview.Bilinear; }

void TMain::mOffsetClick(TObject *) { Preview.Offset = !Preview.Offset; }

void TMain::mMirrorClick(TObject *) { Preview.Mirror = !Preview.Mirror; }

void TMain::mTileAcrossClick(TObject *) { Preview.TileAcross = !Preview.TileAcross; }

void TMain::mTileDownClick(TObject *) { Preview.TileDown = !Preview.TileDown; }

void TMain::mBordersClick(TObject *) { Preview.Borders = !Preview.Borders; }

void TMain::mSeamHeatClick(TObject *) { Preview.Heat = !Preview.Heat; }

void TMain::PopupMenu1Popup(TObject *)
{
    mBilinearFiltering->SetChecked(Preview.Bilinear);
    mOffset->SetChecked(Preview.Offset);
    mMirror->SetChecked(Preview.Mirror);
    mTileAcross->SetChecked(Preview.TileAcross);
    mTileDown->SetChecked(Preview.TileDown);
    mBorders->SetChecked(Preview.Borders);
    mSeamHeat->SetChecked(Preview.Heat);
    mFollowClipboard->SetChecked(Follower.Enabled());
}

// Everything back to the start but the texture: view, scale, tiles,
// filtering, the seam tools, the pan and the camera.
void TMain::mResetClick(TObject *) { Preview = TPreviewState{}; }

void TMain::mAboutClick(TObject *)
{
    std::string text = AboutText;
    if (Title.HasSeamScore)
        text += "\r\n\r\nSeam score of this texture: across " + FormatSeamScore(Title.SeamX, 1) + ", down " +
                FormatSeamScore(Title.SeamY, 1) +
                " (about 1: no stronger than the texture's own detail; well above 1: a visible seam).";
    ShowMessage(text.c_str());
}

void TMain::glvMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Navigation.MouseDown(Preview, Button, Shift, X, Y);
}

void TMain::glvMouseMove(TObject *, TShiftState Shift, int X, int Y)
{
    Navigation.MouseMove(Preview, Shift, X, Y, glv->Height());
}

void TMain::glvMouseUp(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Navigation.MouseUp(Preview, Button, Shift, X, Y, glv->Height());
}

void TMain::glvMouseWheel(TObject *, TShiftState, int Delta, int X, int Y)
{
    Navigation.Wheel(Preview, Delta, X, Y, glv->Width(), glv->Height());
}

TPreviewState TMain::GetPreviewState() const { return Preview; }

TMain::TShownFrame TMain::ShownFrame() const
{
    TShownFrame frame;
    frame.State = GetPreviewState();
    frame.Texture = {Texture.GetId(), Texture.GetWidth(), Texture.GetHeight(),
                     Preview.Heat ? HeatTexture.GetId() : 0u};
    frame.TextureRevision = Texture.GetRevision();
    frame.ClientWidth = glv->Width();
    frame.ClientHeight = glv->Height();
    return frame;
}

// The window system asks for a paint by itself when the window is exposed;
// the tick only asks when something shown has changed since the last frame.
// Paints requested before the queue is idle fold into one.
void TMain::Timer1Timer(TObject *)
{
    if (RedrawWanted || ShownFrame() != LastShown || ResizeSettleTicks > 0) {
        if (ResizeSettleTicks > 0)
            --ResizeSettleTicks;
        glv->Invalidate();
    }
}

void TMain::FormClose(TObject *, TCloseAction &)
{
    // A paste under way is dropped: the program ends without waiting for it.
    // The textures belong to the viewport's context.
    glv->MakeCurrent();
    Feed.Stop();
    Texture.Release();
    HeatTexture.Release();
}

void TMain::FirstRenderSetUp()
{
    InitGLEntryPoints();
    TBitmap placeholder;
    DrawPlaceholder(placeholder);
    Texture.UploadBitmap(&placeholder, NoColourKey);
    FirstRender = false;
}

bool TMain::MakeGLReady()
{
    if (!glv->MakeCurrent() || !CurrentGLContext()) {
        // No paint has made the context yet.
        glv->DestroyContext();
        glv->CreateContext();
        if (!glv->MakeCurrent() || !CurrentGLContext())
            return false;
    }
    if (FirstRender)
        FirstRenderSetUp();
    return GLEntryPointsReady();
}

void TMain::glvRender(TObject *)
{
    if (FirstRender)
        FirstRenderSetUp();
    UpdateHeatTexture();
    const TShownFrame frame = ShownFrame();
    RenderPreview(frame.State, frame.Texture, frame.ClientWidth, frame.ClientHeight);
    if (frame.ClientWidth != LastShown.ClientWidth || frame.ClientHeight != LastShown.ClientHeight)
        ResizeSettleTicks = 30; // about half a second at the 16 ms tick
    LastShown = frame;
    RedrawWanted = false;
}

void TMain::mPasteClick(TObject *) { PasteClipboard(Feed); }

void TMain::ShowTitle()
{
    Title.Busy = Feed.BusyText();
    SetCaption(Title.Text());
}

void TMain::PictureOutcome(const TPictureOutcome &Outcome)
{
    if (!Outcome.Shown) {
        if (Outcome.TitleNote.empty()) {
            ShowMessage(Outcome.Problem);
        } else {
            // The last good picture stays; the title says why the new one
            // is not shown.
            Title.Problem = Outcome.TitleNote + Outcome.Problem;
            ShowTitle();
        }
        return;
    }
    Title.FileName = Outcome.Path.empty() ? std::string() : std::filesystem::path(Outcome.Path).filename().string();
    Title.Width = Outcome.Width;
    Title.Height = Outcome.Height;
    Title.Problem.clear();
    Title.HasSeamScore = Outcome.HasSeams;
    Seams = Outcome.HasSeams ? Outcome.Seams : TSeamScore{};
    Title.SeamX = Outcome.HasSeams ? float(Outcome.Seams.X) : 0.0f;
    Title.SeamY = Outcome.HasSeams ? float(Outcome.Seams.Y) : 0.0f;
    ShowTitle();
    glv->Invalidate();
}

void TMain::OpenFile(const std::string &Path) { Files.Open(Path); }

void TMain::mOpenClick(TObject *)
{
    std::string folder;
    if (!Files.Path().empty())
        folder = std::filesystem::path(Files.Path()).parent_path().string();
    std::string path;
    if (ShowOpenPictureDialog(folder, path))
        Files.Open(path);
}

void TMain::mFollowClipboardClick(TObject *) { Follower.SetEnabled(!Follower.Enabled()); }

void TMain::FormDrop(const TDrop &Drop)
{
    if (!Drop.Files.empty()) {
        // The first picture among the files; when none is one, the first
        // file, so that the box says what is wrong with it.
        const auto picture = std::find_if(Drop.Files.begin(), Drop.Files.end(), IsPictureFile);
        Files.Open(picture != Drop.Files.end() ? *picture : Drop.Files.front());
        return;
    }
    if (!Drop.ImageData.empty())
        LoadDroppedPicture(Feed, Drop.ImageData);
}

void TMain::CreateHandle()
{
    TForm::CreateHandle();
    SetDropTarget(this, [this](const TDrop &drop) { FormDrop(drop); });
}

// The heat texture follows the texture: made at the first frame with the
// heat on after a new texture, from the scores measured with it.
void TMain::UpdateHeatTexture()
{
    if (!Preview.Heat || HeatRevision == Texture.GetRevision())
        return;
    HeatRevision = Texture.GetRevision();
    if (Title.HasSeamScore)
        HeatTexture.Upload(MakeSeamHeatPicture(Seams, Texture.GetWidth(), Texture.GetHeight()));
    else
        HeatTexture.Release();
}
