#include "app/Main.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "gl/EntryPoints.h"
#include "platform/Bitmap.h"
#include "platform/BusyCursor.h"
#include "platform/Clipboard.h"
#include "platform/DropTarget.h"
#include "platform/GLContext.h"
#include "platform/MessageBox.h"
#include "platform/PictureDialog.h"

TMain *Main = nullptr;

const char AboutText[] = "Texture Tessellon version 1.0\r\n\r\n"
                         "Copy a power-of-two bitmap in any image editor and press Ctrl+V here; "
                         "right-click for every command.";

namespace {

constexpr int32_t NoColourKey = -1;


} // namespace

// Negative numbers are ruled out first: INT_MIN - 1 would overflow.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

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

TMain::TMain(TComponent *Owner)
    : TForm(Owner), TileMode(tmTile2D), Texture(), Scale(1.0f), ExtraTiles(0), Bilinear(false), Files(*this),
      Follower(*this)
{
    Follower.SetOnShown([this] { PasteShown(); });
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
    mOpen = item("mOpen", "&Open...", 16463, &TMain::mOpenClick);
    mFollowClipboard = item("mFollowClipboard", "Follow &Clipboard", 24662, &TMain::mFollowClipboardClick);

    // The order the menu shows them in.
    for (TMenuItem *menuItem : {mPaste, mOpen, mFollowClipboard, mReset, mBar1, mTile2D, mTileTileWall, mTileFloor, mBar2, mScaleUp,
                                mScaleDown, mBar3, mMoreTiles, mLessTiles, mBar4, mBilinearFiltering, mBar5, mAbout})
        PopupMenu1->Items()->Add(menuItem);

    SetPopupMenu(PopupMenu1);
    SetOnClose(EventMethod(this, &TMain::FormClose));
}

TMain::~TMain() = default;

void TMain::SetTileMode(TTileMode Value) { TileMode = Value; }

void TMain::mTile2DClick(TObject *) { SetTileMode(tmTile2D); }

void TMain::mTileTileWallClick(TObject *) { SetTileMode(tmTileWall); }

void TMain::mTileFloorClick(TObject *) { SetTileMode(tmTileFloor); }

void TMain::mScaleUpClick(TObject *) { Scale = 2.0f * Scale; }

void TMain::mScaleDownClick(TObject *)
{
    Scale = 0.5f * Scale;
    if (!(Scale >= 0.125f))
        Scale = 0.125f;
}

void TMain::mMoreTilesClick(TObject *) { ExtraTiles = ExtraTiles + 1; }

void TMain::mLessTilesClick(TObject *)
{
    ExtraTiles = ExtraTiles - 1;
    if (ExtraTiles < 0)
        ExtraTiles = 0;
}

void TMain::mBilinearFilteringClick(TObject *) { Bilinear = !Bilinear; }

void TMain::PopupMenu1Popup(TObject *)
{
    mBilinearFiltering->SetChecked(Bilinear);
    mFollowClipboard->SetChecked(Follower.Enabled());
}

void TMain::mResetClick(TObject *)
{
    TileMode = tmTile2D;
    Scale = 1.0f;
    ExtraTiles = 0;
    Bilinear = false;
}

void TMain::mAboutClick(TObject *) { ShowMessage(AboutText); }

TPreviewState TMain::GetPreviewState() const
{
    TPreviewState state;
    state.TileMode = TileMode;
    state.Scale = Scale;
    state.ExtraTiles = ExtraTiles;
    state.Bilinear = Bilinear;
    return state;
}

TMain::TShownFrame TMain::ShownFrame() const
{
    TShownFrame frame;
    frame.State = GetPreviewState();
    frame.Texture = {Texture.GetId(), Texture.GetWidth(), Texture.GetHeight()};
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
    if (RedrawWanted || ShownFrame() != LastShown)
        glv->Invalidate();
}

void TMain::FormClose(TObject *, TCloseAction &)
{
    // A paste under way is dropped: the program ends without waiting for it.
    Intake.Cancel();
    ShowBusy(nullptr);
    // The texture belongs to the viewport's context.
    glv->MakeCurrent();
    Texture.Release();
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
    const TShownFrame frame = ShownFrame();
    RenderPreview(frame.State, frame.Texture, frame.ClientWidth, frame.ClientHeight);
    LastShown = frame;
    RedrawWanted = false;
}

void TMain::mPasteClick(TObject *)
{
    // A paste can come before the first paint: the context and the entry
    // points are made ready here then, as that paint would.
    if (!MakeGLReady()) {
        ShowMessage("Failed to paste bitmap");
        return;
    }
    std::shared_ptr<TClipboardImage> image;
    switch (TakeClipboardImage(image)) {
    case ctTaken: break;
    case ctUnreachable: ShowMessage("Failed to paste bitmap"); return;
    case ctNoImage: ShowMessage("No bitmap in the clipboard"); return;
    }
    TIntakeRequest request;
    request.Fetch = [image](const std::atomic<bool> &cancel) { return ClipboardSource(image, cancel); };
    request.Done = [this](TIntakeResult &result) { PasteDone(result); };
    if (!StartPicture(std::move(request), "pasting"))
        ShowMessage("Failed to paste bitmap");
}

void TMain::ShowBusy(const char *Verb, int Width, int Height)
{
    ShowBusyCursor(Verb != nullptr);
    Title.Busy.clear();
    if (Verb)
        Title.Busy = std::string(Verb) +
                     (Width > 0 ? " " + std::to_string(Width) + " x " + std::to_string(Height) + "..." : "...");
    SetCaption(Title.Text());
}

bool TMain::StartPicture(TIntakeRequest Request, const char *Verb)
{
    if (!MakeGLReady())
        return false;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    Request.MaxTextureSize = limit;
    // Fetching and decoding take longer than a frame for large pictures:
    // they run on the intake's worker while the window goes on drawing,
    // with the busy signs up.
    Request.Sized = [this, Verb, sized = std::move(Request.Sized)](int width, int height) {
        ShowBusy(Verb, width, height);
        if (sized)
            sized(width, height);
    };
    // The busy signs stay up through the upload (ShowPicture takes them
    // down), which takes a while for a large picture, but never over a box.
    Request.Done = [this, done = std::move(Request.Done)](TIntakeResult &result) {
        if (result.Status != isOk)
            ShowBusy(nullptr);
        if (done)
            done(result);
        ShowBusy(nullptr);
    };
    ShowBusy(Verb);
    Intake.Start(std::move(Request));
    return true;
}

bool TMain::ShowPicture(TIntakeResult &Result)
{
    // The upload frees our copy of the pixels as soon as GL holds its own.
    const bool uploaded = MakeGLReady() && Texture.UploadImage(std::move(Result.Image));
    Result.Image.Clear();
    ShowBusy(nullptr);
    if (uploaded)
        glv->Invalidate();
    return uploaded;
}

void TMain::TitleChanged() { SetCaption(Title.Text()); }

void TMain::PasteShown()
{
    Files.Forget();
    Title.FileName.clear();
    Title.Problem.clear();
    TitleChanged();
}

void TMain::PasteDone(TIntakeResult &Result)
{
    const std::string problem = TakeResult(Result, poClipboard);
    if (problem.empty())
        PasteShown();
    else
        ShowMessage(problem);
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
    if (Drop.ImageData.empty())
        return;
    TIntakeRequest request;
    request.Fetch = [bytes = Drop.ImageData](const std::atomic<bool> &) {
        TIntakeSource source;
        source.Bytes = bytes;
        return source;
    };
    request.Done = [this](TIntakeResult &result) {
        const std::string problem = TakeResult(result, poFile);
        if (problem.empty())
            PasteShown();
        else
            ShowMessage(problem);
    };
    if (!StartPicture(std::move(request), "loading"))
        ShowMessage("Failed to load the picture");
}

void TMain::CreateHandle()
{
    TForm::CreateHandle();
    SetDropTarget(this, [this](const TDrop &drop) { FormDrop(drop); });
}
