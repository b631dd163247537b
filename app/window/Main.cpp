// The tool's window: its components, the tick that repaints only on change, mouse navigation,
// and the listener that turns the picture feed's outcomes into the title, a box and a redraw.
#include "app/window/Main.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/intake/ClipboardPaste.h"
#include "app/intake/DroppedPicture.h"
#include "app/preview/DistantView.h"
#include "app/preview/MaterialBake.h"
#include "platform/DropTarget.h"
#include "platform/PictureDialog.h"
#include "platform/ThreadPriority.h"
#include "texture/CompressedUpload.h"
#include "toolkit/MessageBox.h"
#include "util/StartupTrace.h"

TMain *Main = nullptr;

TMain::TMain(TComponent *Owner) : TForm(Owner)
{
    // A file opened before the first paint decodes while that paint makes
    // the context.
    Feed.SetContextMade([&gl = ViewGL] { return gl.Made(); });
    Feed.Listen([this](const TPictureOutcome &outcome) { PictureOutcome(outcome); });
    Feed.SetOnBusyChanged([this] { ShowTitle(); });
    SetName("Main");
    SetCaption(Title.Text());
    // The restored size, centred on the screen; the window opens maximised.
    SetBounds(0, 0, 530, 435);
    SetPosition(poScreenCenter);
    SetWindowState(wsMaximized);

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

    // The menu items in the order of the form's layout, which is not the
    // menu's.
    MakeMenuItems({&TMain::mPaste, &TMain::mBar1, &TMain::mTile2D, &TMain::mTileTileWall, &TMain::mTileFloor,
                   &TMain::mBar2, &TMain::mScaleUp, &TMain::mScaleDown});

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(16);
    Timer1->SetEnabled(true);
    Timer1->SetOnTimer(EventMethod(this, &TMain::Timer1Timer));

    MakeMenuItems({&TMain::mBar3, &TMain::mMoreTiles, &TMain::mLessTiles, &TMain::mBar4,
                   &TMain::mBilinearFiltering, &TMain::mReset, &TMain::mAbout, &TMain::mBar5, &TMain::mBar6,
                   &TMain::mOffset, &TMain::mMirror, &TMain::mTileAcross, &TMain::mTileDown, &TMain::mBorders,
                   &TMain::mSeamHeat, &TMain::mOpen, &TMain::mFollowClipboard});
    MakeMenuItems({&TMain::mBar7, &TMain::mAlphaChecker, &TMain::mAlphaCutout, &TMain::mAlphaOpaque,
                   &TMain::mAlphaChannel, &TMain::mNextAlpha, &TMain::mBar8, &TMain::mExposureUp,
                   &TMain::mExposureDown});
    // Key A only: the menu shows the four displays themselves.
    mNextAlpha->SetVisible(false);
    MakeMenuItems({&TMain::mBar9, &TMain::mShowPrevious, &TMain::mDifference});
    MakeMenuItems({&TMain::mBar10, &TMain::mSrgbFiltering, &TMain::mMipLevels, &TMain::mAnisotropy,
                   &TMain::mAnisotropy1, &TMain::mAnisotropy2, &TMain::mAnisotropy4, &TMain::mAnisotropy8,
                   &TMain::mAnisotropy16, &TMain::mBreakUp, &TMain::mRepetitionHeat});
    MakeMenuItems({&TMain::mBar11, &TMain::mLit, &TMain::mNormalGreenDown, &TMain::mShowAlbedo, &TMain::mShowNormal,
                   &TMain::mShowRoughness, &TMain::mShowHeight, &TMain::mShowOcclusion});
    FillPopupMenu();

    SetPopupMenu(PopupMenu1);
    SetOnClose(EventMethod(this, &TMain::FormClose));
    MarkStartupStage("window");
}

TMain::~TMain() = default;

// The pointer comes in the desktop's logical units; the preview pans and
// scales in the device pixels it draws, so that a drag moves the picture with
// the pointer on a scaled screen too.
int TMain::DevicePixels(int Logical) const { return int(std::floor(Logical * glv->PixelRatio())); }

void TMain::glvMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Navigation.MouseDown(Preview, Button, Shift, DevicePixels(X), DevicePixels(Y));
}

void TMain::glvMouseMove(TObject *, TShiftState Shift, int X, int Y)
{
    Navigation.MouseMove(Preview, Shift, DevicePixels(X), DevicePixels(Y), glv->PixelHeight());
}

void TMain::glvMouseUp(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Navigation.MouseUp(Preview, Button, Shift, DevicePixels(X), DevicePixels(Y), glv->PixelHeight());
}

void TMain::glvMouseWheel(TObject *, TShiftState, int Delta, int X, int Y)
{
    Navigation.Wheel(Preview, Delta, DevicePixels(X), DevicePixels(Y), glv->PixelWidth(), glv->PixelHeight());
}

TPreviewState TMain::GetPreviewState() const { return Preview; }

TMain::TShownFrame TMain::ShownFrame() const
{
    TShownFrame frame;
    frame.State = GetPreviewState();
    // Show Previous puts the previous version in the texture's place with
    // its own heat; the difference has none. The commands never leave
    // either on without a previous version.
    const bool previous = Preview.ShowPrevious && Previous.Held();
    const bool difference = Preview.Difference && Previous.Held();
    const CTexture &shown = previous ? Previous.GetTexture() : Texture;
    const CTextureHeat &heat = previous ? PreviousHeat : HeatTexture;
    frame.Texture = {shown.GetId(), shown.GetWidth(), shown.GetHeight(),
                     Preview.Heat && !difference ? heat.GetId() : 0u, shown.GetHasAlpha(),
                     difference ? Previous.GetTexture().GetId() : 0u};
    // The repetition heat is of the current version's score.
    frame.Texture.RepetitionHeatId = Preview.RepetitionHeat && !previous && !difference ? RepetitionHeat.GetId() : 0u;
    frame.Texture.Cutout = shown.GetCutoutLevels();
    frame.Texture.Revision = shown.GetRevision();
    // A material: its maps lit with the albedo, or one of them alone. Without
    // an albedo a map lends its size to the grey that stands in for it.
    if (Material.Active() && !previous && !difference) {
        for (int k = mkNormal; k < MapKindCount; ++k)
            frame.MapRevisions[size_t(k)] = Material.Map(TMapKind(k)).GetRevision();
        frame.Texture.Material = Material.Textures();
        const CTexture *tiled = frame.Texture.Material.NoAlbedo ? nullptr : &Texture;
        for (int k = mkNormal; !tiled && k < MapKindCount; ++k)
            if (Material.Loaded(TMapKind(k)))
                tiled = &Material.Map(TMapKind(k));
        if (Preview.ShowMap > mkAlbedo && Material.Loaded(TMapKind(Preview.ShowMap)))
            tiled = &Material.Map(TMapKind(Preview.ShowMap));
        if (Preview.ShowMap >= 0)
            frame.Texture.Material = {};
        if (tiled) {
            frame.Texture.Id = tiled->GetId();
            frame.Texture.Width = tiled->GetWidth();
            frame.Texture.Height = tiled->GetHeight();
            frame.Texture.HasAlpha = tiled == &Texture && Texture.GetHasAlpha();
            frame.Texture.Revision = tiled->GetRevision();
        }
    }
    frame.ClientWidth = glv->PixelWidth();
    frame.ClientHeight = glv->PixelHeight();
    return frame;
}

// The window system asks for a paint by itself when the window is exposed;
// the tick only asks when something shown has changed since the last frame.
// Paints requested before the queue is idle fold into one.
void TMain::Timer1Timer(TObject *)
{
    // A lit colour being worked out in bands wants the frames that finish it.
    bool settling = false;
    if (ResizeSettleTicks > 0) {
        --ResizeSettleTicks;
        settling = ResizeSettleTicks == ResizeSettleLength - 1 || ResizeSettleTicks == 0;
    }
    if (RedrawWanted || ShownFrame() != LastShown || settling || LitBakeUnderWay())
        glv->Invalidate();
}

void TMain::FormClose(TObject *, TCloseAction &)
{
    // A paste under way is dropped: the program ends without waiting for it.
    // The textures belong to the viewport's context.
    glv->MakeCurrent();
    Feed.Stop();
    Remakes.Stop();
    Texture.Release();
    HeatTexture.Release();
    RepetitionHeat.Release();
    Previous.Release();
    PreviousHeat.Release();
    Material.Release();
}

void TMain::glvRender(TObject *)
{
    MarkStartupStage("gl_context");
    ViewGL.SetUpOnce();
    if (glv->PixelRatio() != Title.PixelRatio) {
        // A window moved to a screen of another scale.
        Title.PixelRatio = glv->PixelRatio();
        ShowTitle();
    }
    // A material's heat is of its map with the worst seam.
    const TMapKind worst = Material.Active() ? Material.WorstSeamMap() : mkAlbedo;
    if (worst != mkAlbedo)
        HeatTexture.Update(Preview.Heat, Material.Map(worst), &Material.Seams(worst));
    else
        HeatTexture.Update(Preview.Heat, Texture, Title.HasSeamScore ? &Seams : nullptr);
    RepetitionHeat.Update(Preview.RepetitionHeat, Texture, Title.HasSeamScore ? &Seams : nullptr);
    PreviousHeat.Update(Preview.Heat && Preview.ShowPrevious, Previous.GetTexture(),
                        Previous.HasSeams() ? &Previous.GetSeams() : nullptr);
    DriverAnisotropy = LargestAnisotropy();
    const TShownFrame frame = ShownFrame();
    RenderPreview(frame.State, frame.Texture, frame.ClientWidth, frame.ClientHeight);
    if (!Title.FileName.empty())
        MarkStartupStage("first_frame"); // with the file's picture; the swap follows
    if (frame.ClientWidth != LastShown.ClientWidth || frame.ClientHeight != LastShown.ClientHeight)
        ResizeSettleTicks = ResizeSettleLength;
    LastShown = frame;
    RedrawWanted = false;
    // Something on screen to answer with and no picture the program starts
    // with still on its way: from now on the work in the background yields.
    if (!Feed.Busy())
        BackgroundYieldsFromNowOn();
}

void TMain::mPasteClick(TObject *) { PasteClipboard(Feed); }

void TMain::ShowTitle()
{
    Title.Busy = Feed.BusyText();
    Title.Exposure = Preview.Exposure;
    SetCaption(Title.Text());
}

void TMain::PictureOutcome(const TPictureOutcome &Outcome)
{
    BackgroundYieldsFromNowOn();
    if (!Outcome.Shown) {
        // A material's albedo is one map among others: named in the title.
        if (Outcome.Source == &Files && Material.AlbedoRefused(Outcome))
            return;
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
    MarkStartupStage("picture");
    Title.Width = Outcome.Width;
    Title.Height = Outcome.Height;
    Title.Problem.clear();
    Title.HasAlpha = Texture.GetHasAlpha();
    Title.StoredFormat = Outcome.StoredFormat;
    Title.AsStored = glv->MakeCurrent() && HeldAsStored(Texture);
    Title.HasSeamScore = Outcome.HasSeams;
    Seams = Outcome.HasSeams ? Outcome.Seams : TSeamScore{};
    Title.SeamX = Outcome.HasSeams ? float(Outcome.Seams.X) : 0.0f;
    Title.SeamY = Outcome.HasSeams ? float(Outcome.Seams.Y) : 0.0f;
    Title.HasRepetition = Outcome.HasSeams && Outcome.Seams.HasRepetition;
    Title.Repetition = Title.HasRepetition ? float(Outcome.Seams.Repetition.Score) : 0.0f;
    // The version it replaced: its scores stay beside the new ones, and
    // the version views follow the new one.
    Title.HasPreviousScore = Outcome.Replaced && Outcome.HasSeams && Outcome.PreviousHasSeams;
    Title.PreviousSeamX = Title.HasPreviousScore ? float(Outcome.PreviousSeams.X) : 0.0f;
    Title.PreviousSeamY = Title.HasPreviousScore ? float(Outcome.PreviousSeams.Y) : 0.0f;
    Title.PreviousNote = Outcome.PreviousNotKept.empty() ? std::string() : "previous not kept: " + Outcome.PreviousNotKept;
    Title.VersionView = VersionViewAfterNewVersion(Preview, VersionSizes());
    // A picture from elsewhere (a paste, a drop) ends the material.
    if (Outcome.Source != &Files && Material.Active()) {
        Preview.Lit = false;
        Preview.ShowMap = -1;
    }
    Material.AlbedoShown(Outcome.Source == &Files, Outcome.HasSeams, Outcome.Seams);
    Material.Describe(Title);
    ShowTitle();
    glv->Invalidate();
}

TVersionSizes TMain::VersionSizes() const
{
    const CTexture &previous = Previous.GetTexture();
    return {Previous.Held(), Texture.GetWidth(), Texture.GetHeight(), previous.GetWidth(), previous.GetHeight()};
}

void TMain::OpenFile(const std::string &Path)
{
    // A material lights itself when it has a shape to light; a picture
    // alone shows as it is.
    const bool set = Material.Open(Path);
    Preview.Lit = set && Material.Shaped();
    Preview.NormalGreenDown = set && Material.GetSet().Map(mkNormal).GreenDown;
    Preview.ShowMap = -1;
}

void TMain::MaterialChanged()
{
    Material.Describe(Title);
    ShowTitle();
    PreviewChanged();
}

void TMain::ShowMap(int Kind)
{
    if (Preview.ShowMap == Kind || (Kind == mkAlbedo && Preview.ShowMap >= 0))
        Preview.ShowMap = -1;
    else if (Material.Active() && Material.Loaded(TMapKind(Kind)))
        Preview.ShowMap = int8_t(Kind);
}

void TMain::mOpenClick(TObject *)
{
    std::string folder;
    if (!Files.Path().empty())
        folder = std::filesystem::path(Files.Path()).parent_path().string();
    std::string path;
    if (ShowOpenPictureDialog(folder, path))
        OpenFile(path);
}

void TMain::mFollowClipboardClick(TObject *) { Follower.SetEnabled(!Follower.Enabled()); }

void TMain::FormDrop(const TDrop &Drop)
{
    if (!Drop.Files.empty()) {
        // The first picture among the files; when none is one, the first
        // file, so that the box says what is wrong with it.
        const auto picture = std::find_if(Drop.Files.begin(), Drop.Files.end(), IsPictureFile);
        OpenFile(picture != Drop.Files.end() ? *picture : Drop.Files.front());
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
