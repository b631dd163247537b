/*
 * Runs the preview window: its menu, its mouse input, its drawing and the pasting of pictures.
 * Menu and mouse handlers only change the Preview state; a timer compares what would be shown now
 * with what was last drawn and asks for a paint when they differ. A paste takes the image from the
 * clipboard, hands it to a background intake and comes back through PasteDone, which uploads the
 * texture and then stores the seam scores. The scores feed the caption, the About text and the
 * heat texture, which is rebuilt lazily while a frame is drawn. GL calls need the viewport's
 * context to be current first.
 */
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

// A Limit of 0 leaves the largest size out of the message, for failures that no fixed limit
// explains.
void ShowTooLarge(int Width, int Height, int Limit)
{
    // The longer text has 61 fixed characters and four numbers of at most 11 each with 32-bit
    // ints, 105 in all, so it fits.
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
    // The sides are powers of two, the same rule a pasted picture has to meet.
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
    : TForm(Owner)
{
    SetName("Main");
    SetCaption(Title.Text());
    // The restored size, centred on the screen; the window opens maximised.
    SetBounds(0, 0, 530, 435);
    SetPosition(poScreenCenter);
    SetWindowState(wsMaximized);

    // Makes one menu item with the form as its owner. The item joins the menu only in the loop
    // further down, so a new item has to be added there as well. Separators pass a null handler
    // and get no click event.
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

    // The order the menu shows them in.
    for (TMenuItem *menuItem :
         {mPaste, mReset, mBar1, mTile2D, mTileTileWall, mTileFloor, mBar2, mScaleUp, mScaleDown, mBar3, mMoreTiles,
          mLessTiles, mBar4, mBilinearFiltering, mBar6, mOffset, mMirror, mTileAcross, mTileDown, mBorders,
          mSeamHeat, mBar5, mAbout})
        PopupMenu1->Items()->Add(menuItem);

    SetPopupMenu(PopupMenu1);
    SetOnClose(EventMethod(this, &TMain::FormClose));
}

TMain::~TMain() = default;

// Changing Preview is enough to get a redraw: the next timer tick sees that the state differs from
// the last frame. The other view commands rely on this too.
void TMain::SetTileMode(TTileMode Value) { Preview.TileMode = Value; }

void TMain::mTile2DClick(TObject *) { SetTileMode(tmTile2D); }

void TMain::mTileTileWallClick(TObject *) { SetTileMode(tmTileWall); }

void TMain::mTileFloorClick(TObject *) { SetTileMode(tmTileFloor); }

// Doubling and halving are exact in floating point, so three steps up from 1 give 8 and three
// steps down return to exactly 1, as long as the lower limit is not reached.
void TMain::mScaleUpClick(TObject *) { Preview.Scale = 2.0f * Preview.Scale; }

void TMain::mScaleDownClick(TObject *)
{
    Preview.Scale = 0.5f * Preview.Scale;
    // The negated comparison is also true for NaN, which a plain "less than" would let through.
    if (!(Preview.Scale >= CPreviewNavigation::MinScale))
        Preview.Scale = CPreviewNavigation::MinScale;
}

void TMain::mMoreTilesClick(TObject *) { Preview.ExtraTiles = Preview.ExtraTiles + 1; }

void TMain::mLessTilesClick(TObject *)
{
    // Zero is the floor because PreviewGrid adds this number to the base grid's 2 tiles on each
    // side of the origin; a negative one would shrink the grid below its base.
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
    // The click handlers and the reset change Preview without touching the menu, so the check
    // marks are brought up to date each time it opens. A new toggle needs a line here.
    mBilinearFiltering->SetChecked(Preview.Bilinear);
    mOffset->SetChecked(Preview.Offset);
    mMirror->SetChecked(Preview.Mirror);
    mTileAcross->SetChecked(Preview.TileAcross);
    mTileDown->SetChecked(Preview.TileDown);
    mBorders->SetChecked(Preview.Borders);
    mSeamHeat->SetChecked(Preview.Heat);
}

// Everything back to the start but the texture: view, scale, tiles,
// filtering, the seam tools, the pan and the camera.
void TMain::mResetClick(TObject *) { Preview = TPreviewState{}; }

void TMain::mAboutClick(TObject *)
{
    std::string text = AboutText;
    // The scores appear only while the current texture has some; the zeros that ShowSeams stores
    // otherwise are not measurements.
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
    // The viewport's height is read afresh for each event, so a resize in the middle of a drag is
    // taken into account.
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

// Gathers everything the picture depends on into one comparable value. Whatever is left out here
// can change without the timer noticing, and the window would go on showing the old frame.
TMain::TShownFrame TMain::ShownFrame() const
{
    TShownFrame frame;
    frame.State = GetPreviewState();
    // With the heat off the last field is 0 even if a heat texture exists, so that texture is not
    // drawn.
    frame.Texture = {Texture.GetId(), Texture.GetWidth(), Texture.GetHeight(),
                     Preview.Heat ? HeatTexture.GetId() : 0u};
    // A new picture may have the same size and GL name as the one before; the revision still tells
    // them apart.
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
    // RedrawWanted forces a paint even when the two frames compare equal. glvRender clears it and
    // stores the frame, after which an idle window asks for nothing.
    if (RedrawWanted || ShownFrame() != LastShown)
        glv->Invalidate();
}

void TMain::FormClose(TObject *, TCloseAction &)
{
    // A paste under way is dropped: the program ends without waiting for it.
    Intake.Cancel();
    // PasteDone is where the busy state normally ends; here it is ended by hand, because the paste
    // has been given up.
    ShowPasting(false);
    // The texture belongs to the viewport's context.
    glv->MakeCurrent();
    Texture.Release();
    HeatTexture.Release();
}

// Needs a current context. The entry points are loaded before the upload, which comes first among
// the texture work.
void TMain::FirstRenderSetUp()
{
    InitGLEntryPoints();
    TBitmap placeholder;
    DrawPlaceholder(placeholder);
    Texture.UploadBitmap(&placeholder, NoColourKey);
    // Both glvRender and MakeGLReady test this flag. Left set, the next paint would put the
    // placeholder over a picture that had just been pasted.
    FirstRender = false;
}

// Makes the context current, creating it if necessary, and does the first-render work if no paint
// has done it. On failure to get a context FirstRender stays set, so a later paint or paste can
// still do that work.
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
    // Has to come before ShownFrame, which reads the heat texture's name; the other way round, the
    // frame would be drawn with the name from before the update.
    UpdateHeatTexture();
    // The same snapshot is drawn and remembered, so LastShown describes exactly what went to the
    // screen.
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
        // Makes Close harmless to repeat: the paths below close by hand, and the destructor then
        // runs as well.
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
    // The image is taken while the clipboard is open, and the clipboard is closed before the slow
    // work starts. The Fetch function below holds a shared pointer to the image, which keeps it
    // alive after this handler returns.
    std::shared_ptr<TClipboardImage> image = clipboard->TakeImage();
    closer.Close();

    // Fetching and decoding take longer than a frame for large pictures:
    // they run on the intake's worker while the window goes on drawing.
    TIntakeRequest request;
    request.Fetch = [image](const std::atomic<bool> &cancel) { return ClipboardSource(image, cancel); };
    GLint limit = 0;
    // The limit is asked for here because GL answers only on a thread with a current context,
    // which MakeGLReady has seen to; the worker gets the plain number.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    request.MaxTextureSize = limit;
    // Sized and Done change the window, and Done uploads to GL, so both must be called on the
    // window's thread.
    request.Sized = [this](int width, int height) { ShowPasting(true, width, height); };
    request.Done = [this](TIntakeResult &result) { PasteDone(result); };
    // Shown before the start, so that a caption set by Sized or Done comes later and is not
    // overwritten by this one.
    ShowPasting(true);
    Intake.Start(std::move(request));
}

// A Width of 0 means the size is not known yet: the caption says "pasting..." first and, for
// example, "pasting 1024 x 512..." once the intake reports it.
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
        // If MakeGLReady failed, the image was never moved from, and its pixels are freed here
        // instead.
        Result.Image.Clear();
        // Must follow the upload with no frame drawn in between. UpdateHeatTexture notes the new
        // revision at the first frame with the heat on, and would otherwise keep a heat picture
        // made from the old scores. After a failed upload the null pointer clears the scores.
        ShowSeams(uploaded && Result.HasSeams ? &Result.Seams : nullptr);
        ShowPasting(false);
        if (!uploaded)
            ShowMessage("Failed to paste bitmap");
        else
            glv->Invalidate();
        return;
    }
    // Ends the busy state before any message appears, so that the user does not answer it under a
    // busy cursor.
    ShowPasting(false);
    switch (Result.Status) {
    // Handled above, but named so that the switch has no default and a compiler can warn about a
    // status added later.
    case isOk: return;
    case isNoImage: ShowMessage("No bitmap in the clipboard"); return;
    case isInvalid: ShowMessage("Invalid bitmap in the clipboard"); return;
    case isNotPowerOfTwo: ShowMessage("Bitmap size is not power of two"); return;
    case isTooLarge: ShowTooLarge(Result.Width, Result.Height, Result.Limit); return;
    // The picture's size is reported without a largest size, since it was memory that ran out and
    // not a texture limit that was passed.
    case isOutOfMemory: ShowTooLarge(Result.Width, Result.Height, 0); return;
    case isUnreachable:
    case isUnreadable: ShowMessage("Failed to paste bitmap"); return;
    }
}

// A null Score means the texture has no scores: the numbers go to zero and HasSeamScore tells the
// readers not to use them.
void TMain::ShowSeams(const TSeamScore *Score)
{
    Title.HasSeamScore = Score != nullptr;
    Seams = Score ? *Score : TSeamScore{};
    Title.SeamX = Score ? float(Score->X) : 0.0f;
    Title.SeamY = Score ? float(Score->Y) : 0.0f;
    SetCaption(Title.Text());
}

// The heat texture follows the texture: made at the first frame with the
// heat on after a new texture, from the scores measured with it.
void TMain::UpdateHeatTexture()
{
    // Turning the heat off keeps the texture and its revision, so turning it on again for the same
    // picture rebuilds nothing.
    if (!Preview.Heat || HeatRevision == Texture.GetRevision())
        return;
    // Noted before the work and whatever its outcome, so that each revision is tried once and not
    // again at every frame.
    HeatRevision = Texture.GetRevision();
    if (Title.HasSeamScore)
        HeatTexture.Upload(MakeSeamHeatPicture(Seams, Texture.GetWidth(), Texture.GetHeight()));
    else
        HeatTexture.Release();
}
