#include "app/Main.h"

#include <GL/gl.h>
#include <cstdio>

#include "gl/EntryPoints.h"
#include "platform/Bitmap.h"
#include "platform/BusyCursor.h"
#include "platform/Clipboard.h"
#include "platform/GLContext.h"
#include "platform/MessageBox.h"

TMain *Main = nullptr;

const char AboutText[] = "Texture Tessellon version 1.0\r\n\r\n"
                         "Copy a power-of-two bitmap in any image editor and press Ctrl+V here; "
                         "right-click for every command.";

namespace {

constexpr int32_t NoColourKey = -1;

void ShowTooLarge(int Width, int Height, int Limit)
{
    char text[160];
    if (Limit > 0)
        std::snprintf(text, sizeof(text),
                      "Bitmap is too large to paste: %d x %d pixels (the largest is %d x %d)", Width, Height,
                      Limit, Limit);
    else
        std::snprintf(text, sizeof(text), "Bitmap is too large to paste: %d x %d pixels", Width, Height);
    ShowMessage(text);
}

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
    : TForm(Owner), TileMode(tmTile2D), Texture(), Scale(1.0f), ExtraTiles(0), Bilinear(false)
{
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

    // The order the menu shows them in.
    for (TMenuItem *menuItem : {mPaste, mReset, mBar1, mTile2D, mTileTileWall, mTileFloor, mBar2, mScaleUp,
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

void TMain::PopupMenu1Popup(TObject *) { mBilinearFiltering->SetChecked(Bilinear); }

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
    ShowPasting(false);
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
    TClipboard *clipboard = Clipboard();
    if (!clipboard->Open()) {
        ShowMessage("Failed to paste bitmap");
        return;
    }
    // The clipboard is closed before any message appears, and also when
    // something below throws.
    struct TCloser {
        TClipboard *Clipboard;
        bool Open = true;
        void Close()
        {
            if (Open)
                Clipboard->Close();
            Open = false;
        }
        ~TCloser() { Close(); }
    } closer{clipboard};

    if (!clipboard->HasFormat(CF_BITMAP)) {
        closer.Close();
        ShowMessage("No bitmap in the clipboard");
        return;
    }
    std::shared_ptr<TClipboardImage> image = clipboard->TakeImage();
    closer.Close();

    // Fetching and decoding take longer than a frame for large pictures:
    // they run on the intake's worker while the window goes on drawing.
    TIntakeRequest request;
    request.Fetch = [image](const std::atomic<bool> &cancel) { return ClipboardSource(image, cancel); };
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    request.MaxTextureSize = limit;
    request.Sized = [this](int width, int height) { ShowPasting(true, width, height); };
    request.Done = [this](TIntakeResult &result) { PasteDone(result); };
    ShowPasting(true);
    Intake.Start(std::move(request));
}

void TMain::ShowPasting(bool Busy, int Width, int Height)
{
    ShowBusyCursor(Busy);
    Title.Busy.clear();
    if (Busy)
        Title.Busy = Width > 0 ? "pasting " + std::to_string(Width) + " x " + std::to_string(Height) + "..."
                               : "pasting...";
    SetCaption(Title.Text());
}

void TMain::PasteDone(TIntakeResult &Result)
{
    if (Result.Status == isOk) {
        // The busy state stays up through the upload, which takes a while
        // for a large picture. The upload frees our copy of the pixels as
        // soon as GL holds its own.
        const bool uploaded = MakeGLReady() && Texture.UploadImage(std::move(Result.Image));
        Result.Image.Clear();
        ShowPasting(false);
        if (!uploaded)
            ShowMessage("Failed to paste bitmap");
        else
            glv->Invalidate();
        return;
    }
    ShowPasting(false);
    switch (Result.Status) {
    case isOk: return;
    case isNoImage: ShowMessage("No bitmap in the clipboard"); return;
    case isInvalid: ShowMessage("Invalid bitmap in the clipboard"); return;
    case isNotPowerOfTwo: ShowMessage("Bitmap size is not power of two"); return;
    case isTooLarge: ShowTooLarge(Result.Width, Result.Height, Result.Limit); return;
    case isOutOfMemory: ShowTooLarge(Result.Width, Result.Height, 0); return;
    case isUnreachable:
    case isUnreadable: ShowMessage("Failed to paste bitmap"); return;
    }
}
