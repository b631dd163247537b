// Tests of the GL viewport on real windows: when its context is made and kept current, paints and
// resizes, opaque frames, sharing between viewports, and the context's end with its window.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <memory>
#include <string>

#include "support/EventWait.h"
#include "support/Image.h"
#include "gl/EntryPoints.h"
#include "glview/OpenGLViewport.h"
#include "toolkit/ComponentRegistry.h"
#include "toolkit/Exception.h"
#include "toolkit/Form.h"
#include "platform/ScreenGrab.h"

namespace {

// Reads the viewport's own fields and counts its paints.
class TProbeViewport : public TOpenGLViewport {
public:
    using TOpenGLViewport::TOpenGLViewport;
    // Null until the first paint has made the context, and null again once the window is gone; the
    // tests wait on this to know that GL is ready.
    HGLRC Context() const { return FContext; }
    HDC DC() const { return FDC; }
    int Paints = 0;

    // Counts before passing the message on, so a render handler that runs inside the paint already
    // sees its own paint in the total.
    void Dispatch(TMessage &Message) override
    {
        if (Message.Msg == WM_PAINT)
            ++Paints;
        TOpenGLViewport::Dispatch(Message);
    }
};

// What a render handler saw.
struct TRenderRecord {
    int Calls = 0;
    TObject *Sender = nullptr;
    HGLRC Current = nullptr;
    // In the order GL reports it: x, y, width, height.
    GLint Viewport[4] = {};
    TTestImage Pixels; // the back buffer after the handler drew
};

// A handler that clears to a colour and records what it saw.
TNotifyEvent ClearingHandler(TRenderRecord &record, float r, float g, float b)
{
    // The record is captured by reference, so it has to live as long as paints can still run the
    // handler.
    return [&record, r, g, b](TObject *sender) {
        ++record.Calls;
        record.Sender = sender;
        record.Current = CurrentGLContext();
        // Read before anything is drawn, so it shows what the viewport set up for the handler; its
        // width and height then decide how much is read back.
        glGetIntegerv(GL_VIEWPORT, record.Viewport);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        record.Pixels = ReadFramebuffer(0, 0, record.Viewport[2], record.Viewport[3]);
    };
}

// Copies what the window shows on screen. A failed grab gives a default image, which the polling
// tests treat as not there yet and try again.
TTestImage GrabOf(TWinControl *control)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    TTestImage image;
    if (!GrabWindow(control, width, height, rgba))
        return image;
    image.Width = width;
    image.Height = height;
    image.Rgba = rgba;
    return image;
}

bool AllPixels(const TTestImage &image, int width, int height, uint32_t rgb)
{
    // Checking the size first keeps the loops inside the image and stops a grab of the wrong size
    // from passing.
    if (image.Width != width || image.Height != height)
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.Rgb(x, y) != rgb)
                return false;
    return true;
}

// A 2 by 2 texture of one colour in the current context.
GLuint MakeTexture(uint8_t r, uint8_t g, uint8_t b)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // A row here is 2 texels of 3 bytes, 6 in all. With the default alignment of 4, GL would step
    // 8 bytes to the second row and read up to byte 14 of a 12-byte array.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t texels[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter wants mipmaps, and only level 0 is given; without this the
    // texture would be incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Completes the upload before the name is used from another context.
    glFinish();
    return name;
}

// Covers the viewport with the texture.
void DrawTexture(GLuint name)
{
    // With both matrices at identity, vertex coordinates are clip coordinates, so a quad from -1
    // to 1 fills the viewport whatever its size.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    // Takes the texel as it is instead of multiplying it by the current colour, so a red texture
    // reads back as exactly 0xFF0000.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Gives each test a form of its own that is not shown yet, so a test can set up its viewports
// before any window appears. The form owns the viewports made by AddViewport and frees them after
// the test body has ended.
class OpenGLViewportTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("viewport test");
        // The last two numbers return in the resize test, where a viewport aligned to the client
        // area must become 400 by 300.
        Form->SetBounds(40, 40, 400, 300);
    }

    // A viewport on the form, at (left, top), 192 by 128 unless aligned.
    TProbeViewport *AddViewport(int left = 0, int top = 0)
    {
        // The form is the owner and frees the viewport; a test that deletes it sooner relies on
        // the viewport taking itself off the form.
        auto *viewport = new TProbeViewport(Form.get());
        viewport->SetLeft(left);
        viewport->SetTop(top);
        viewport->SetParent(Form.get());
        return viewport;
    }

    // Shows the form and waits until the viewport is on screen and painted.
    void ShowAndWaitForPaint(TProbeViewport *viewport)
    {
        Form->Show();
        // Being exposed is not enough, since the context is made only by the first paint. A failed
        // ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(WaitUntil([&] { return viewport->Exposed() && viewport->Context() != nullptr; }))
            << "the viewport was never exposed and painted";
    }

    std::unique_ptr<TForm> Form;
};

TEST(OpenGLViewport, NewViewportIs192By128AndRegistersOnAdditional)
{
    // No owner, parent or window: the default size must be there before a handle exists.
    TOpenGLViewport viewport(nullptr);
    EXPECT_EQ(viewport.Width(), 192);
    EXPECT_EQ(viewport.Height(), 128);
    EXPECT_FALSE(viewport.HandleAllocated());
    EXPECT_EQ(viewport.ShareWith(), nullptr);
    EXPECT_FALSE(viewport.OnRender());

    TOpenGLViewport::Register();
    TComponentClass registered = nullptr;
    // Stays null if Register added no entry with this page and class name.
    for (const TRegisteredComponent &entry : RegisteredComponents())
        if (entry.Page == "Additional" && entry.Class->ClassName() == "TOpenGLViewport")
            registered = entry.Class;
    ASSERT_NE(registered, nullptr);
    std::unique_ptr<TComponent> made(registered->Create(nullptr));
    // Creating through the registered class and casting the result shows that the entry builds the
    // real type, not just that the name matches.
    auto *viewport2 = dynamic_cast<TOpenGLViewport *>(made.get());
    ASSERT_NE(viewport2, nullptr);
    EXPECT_EQ(viewport2->Width(), 192);
    EXPECT_EQ(viewport2->Height(), 128);
}

TEST_F(OpenGLViewportTest, NeverShownViewportMakesNoContext)
{
    TProbeViewport *viewport = AddViewport();
    viewport->Repaint();
    // Lets a paint that was wrongly queued arrive, so that the zero counts below mean something.
    Application->ProcessMessages();
    EXPECT_FALSE(viewport->Showing());
    EXPECT_EQ(viewport->Paints, 0);
    EXPECT_EQ(viewport->Context(), nullptr);
    EXPECT_EQ(viewport->DC(), nullptr);
}

TEST_F(OpenGLViewportTest, FirstPaintMakesTheContextWhichStaysCurrent)
{
    TProbeViewport *viewport = AddViewport();
    ShowAndWaitForPaint(viewport);
    EXPECT_NE(viewport->DC(), nullptr);
    // Between paints the context stays current for the application's other
    // GL work.
    Application->ProcessMessages();
    EXPECT_EQ(CurrentGLContext(), viewport->Context());
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    std::printf("viewport GL renderer: %s\n", renderer);

    // Later paints keep the same context.
    HGLRC first = viewport->Context();
    const int paints = viewport->Paints;
    viewport->Repaint();
    // Repaint paints before it returns: the count is already one higher with no messages processed
    // in between.
    EXPECT_EQ(viewport->Paints, paints + 1);
    EXPECT_EQ(viewport->Context(), first);
}

TEST_F(OpenGLViewportTest, InvalidationsBeforeThePaintMakeOnePaint)
{
    TProbeViewport *viewport = AddViewport();
    ShowAndWaitForPaint(viewport);
    // Handles what is left over from showing the form, so that a late paint is not counted as one
    // of the five below.
    Application->ProcessMessages();
    const int paints = viewport->Paints;
    for (int i = 0; i < 5; ++i)
        viewport->Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return viewport->Paints > paints; }));
    // If the five calls had not been merged, the remaining paints would arrive here and raise the
    // count.
    Application->ProcessMessages();
    EXPECT_EQ(viewport->Paints, paints + 1);
}

TEST_F(OpenGLViewportTest, OnRenderRunsWithContextCurrentAndViewportSet)
{
    TProbeViewport *viewport = AddViewport();
    TRenderRecord record;
    viewport->SetOnRender(ClearingHandler(record, 0, 1, 0));
    ShowAndWaitForPaint(viewport);
    // Paints once more after the form is up, so the record holds a complete frame drawn at the
    // final size.
    viewport->Repaint();
    EXPECT_EQ(record.Sender, viewport);
    EXPECT_EQ(record.Current, viewport->Context());
    EXPECT_EQ(record.Viewport[0], 0);
    EXPECT_EQ(record.Viewport[1], 0);
    EXPECT_EQ(record.Viewport[2], 192);
    EXPECT_EQ(record.Viewport[3], 128);
    EXPECT_TRUE(ImagesMatch("viewport_green", TTestImage(192, 128, 0x00FF00), record.Pixels));
}

TEST_F(OpenGLViewportTest, WithoutHandlerEveryPaintClearsToBlack)
{
    TProbeViewport *viewport = AddViewport();
    TRenderRecord record;
    viewport->SetOnRender(ClearingHandler(record, 1, 0, 0));
    ShowAndWaitForPaint(viewport);
    viewport->Repaint();
    TTestImage shown;
    // The red frame must really be on screen first. Otherwise black could simply be a window not
    // yet drawn, and the check below would pass without proving that the viewport clears.
    ASSERT_TRUE(WaitUntil([&] {
        shown = GrabOf(viewport);
        return AllPixels(shown, 192, 128, 0xFF0000);
    })) << "the red frame never showed";

    viewport->SetOnRender(nullptr);
    viewport->Repaint();
    // The result is not checked here: if black does not come, the comparison below fails and has
    // the last grab to show.
    WaitUntil([&] {
        shown = GrabOf(viewport);
        return AllPixels(shown, 192, 128, 0x000000);
    });
    EXPECT_TRUE(ImagesMatch("viewport_no_handler", TTestImage(192, 128, 0x000000), shown));
}

// A frame cleared to alpha 0 still shows opaque: compositors (Wayland) blend
// a window by its alpha, Windows never did. Colours, the state the handler
// left and an off-screen framebuffer's alpha stay as drawn.
TEST_F(OpenGLViewportTest, FrameShowsOpaqueWhateverAlphaWasDrawn)
{
    TProbeViewport *viewport = AddViewport();
    ShowAndWaitForPaint(viewport);
    // The lookups and GL calls that follow work on the current context, so the viewport's must be
    // current first.
    ASSERT_TRUE(viewport->MakeCurrent());
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(GetGLProcAddress("glGenFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GetGLProcAddress("glBindFramebuffer"));
    auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(GetGLProcAddress("glGenRenderbuffers"));
    auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(GetGLProcAddress("glBindRenderbuffer"));
    auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(GetGLProcAddress("glRenderbufferStorage"));
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(GetGLProcAddress("glFramebufferRenderbuffer"));
    ASSERT_TRUE(genFramebuffers && bindFramebuffer && genRenderbuffers && bindRenderbuffer && storage && attach);
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    EXPECT_EQ(alphaBits, 8) << "the window keeps the alpha buffer it asked for";
    GLuint colour = 0, offscreen = 0;
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    // Eight bits for alpha, so a value of 0.2 is stored as 0.2 * 255 = 51, the number checked
    // further down.
    storage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    genFramebuffers(1, &offscreen);

    // The handler draws translucent colours into the window and into an
    // off-screen framebuffer, and leaves state behind that the swap must
    // not disturb: a scissor box, a colour mask, a clear colour, the
    // off-screen framebuffer bound.
    viewport->SetOnRender([&](TObject *) {
        // In bytes these are 51, 102 and 153, or 0x33, 0x66 and 0x99, which gives the 0x336699
        // expected below; the alpha is 0.
        glClearColor(0.2f, 0.4f, 0.6f, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        bindFramebuffer(GL_FRAMEBUFFER, offscreen);
        // Attached after the bind, because a name from glGenFramebuffers becomes a framebuffer
        // object only when it is first bound.
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glClearColor(0.2f, 0.4f, 0.6f, 0.2f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Set after both clears, so it does not limit them. It would limit a later clear that
        // fills in the alpha: only 2 by 2 pixels would be reached, and the mask blocks alpha
        // altogether. Such a step has to set its own state and put this one back.
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, 2, 2);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        glClearColor(0.1f, 0.3f, 0.5f, 0.7f);
    });
    // Runs the handler and shows the frame before returning, so the queries below see the state as
    // the paint left it.
    viewport->Repaint();

    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[3], 0.7f);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), offscreen);
    // The off-screen framebuffer is still bound, as just checked, so this reads its pixels and not
    // the window's.
    const TTestImage kept = ReadFramebuffer(0, 0, 16, 16);
    EXPECT_EQ(kept.Rgba[3], 51) << "the off-screen framebuffer keeps its alpha";

    // Back to the window's own framebuffer; GL_BACK is a valid read buffer only there.
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The buffer the swap showed, as the window system got it (Mesa keeps
    // the back buffer through a swap).
    glReadBuffer(GL_BACK);
    const TTestImage shown = ReadFramebuffer(0, 0, 192, 128);
    EXPECT_TRUE(ImagesMatch("viewport_opaque", TTestImage(192, 128, 0x336699), shown));
    int translucent = 0;
    // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on; each one that is not 255 adds
    // 1.
    for (size_t i = 3; i < shown.Rgba.size(); i += 4)
        translucent += shown.Rgba[i] != 255;
    EXPECT_EQ(translucent, 0) << "pixels of the shown frame with alpha below 1";
}

TEST_F(OpenGLViewportTest, NextPaintAfterResizeUsesTheNewClientSize)
{
    TProbeViewport *viewport = AddViewport();
    TRenderRecord record;
    viewport->SetOnRender(ClearingHandler(record, 0, 0, 1));
    ShowAndWaitForPaint(viewport);

    // Resized directly...
    viewport->SetBounds(0, 0, 150, 100);
    viewport->Repaint();
    EXPECT_EQ(record.Viewport[2], 150);
    EXPECT_EQ(record.Viewport[3], 100);
    EXPECT_TRUE(ImagesMatch("viewport_resized", TTestImage(150, 100, 0x0000FF), record.Pixels));

    // ...and by following its parent's client area.
    viewport->SetAlign(alClient);
    // Aligning takes effect at once, without a message loop, and fills the 400 by 300 set in
    // SetUp.
    EXPECT_EQ(viewport->Width(), 400);
    EXPECT_EQ(viewport->Height(), 300);
    Form->SetClientSize(360, 220);
    // The window system may apply the new form size later, so the viewport is given time to follow
    // before it is painted.
    ASSERT_TRUE(WaitUntil([&] { return viewport->Width() == 360 && viewport->Height() == 220; }))
        << "the form became " << Form->Width() << " by " << Form->Height();
    viewport->Repaint();
    EXPECT_EQ(record.Viewport[2], 360);
    EXPECT_EQ(record.Viewport[3], 220);
    EXPECT_TRUE(ImagesMatch("viewport_aligned", TTestImage(360, 220, 0x0000FF), record.Pixels));
}

TEST_F(OpenGLViewportTest, SharingWithAViewportThatHasAContextSharesTextures)
{
    TProbeViewport *first = AddViewport(0, 0);
    ShowAndWaitForPaint(first);
    // MakeTexture works in whichever context is current, so the first viewport's is chosen
    // explicitly.
    ASSERT_TRUE(first->MakeCurrent());
    const GLuint texture = MakeTexture(255, 0, 0);

    auto *second = new TProbeViewport(Form.get());
    // Has to come before the second viewport's first paint, since the sharing is settled when its
    // context is made.
    second->SetShareWith(first);
    EXPECT_EQ(second->ShareWith(), first);
    TTestImage drawn;
    bool known = false;
    second->SetOnRender([&](TObject *) {
        // Asked in the second context, where the name is known only if the two share their
        // objects. Drawing with it then shows that the contents are shared too.
        known = glIsTexture(texture) == GL_TRUE;
        DrawTexture(texture);
        drawn = ReadFramebuffer(0, 0, 192, 128);
    });
    // The first viewport is 192 wide, so 200 places this one beside it and neither covers the
    // other.
    second->SetLeft(200);
    second->SetParent(Form.get());
    // The form is already on screen, so giving the viewport a parent is enough to bring its first
    // paint.
    ASSERT_TRUE(WaitUntil([&] { return second->Context() != nullptr; }));
    second->Repaint();

    // The reference is dropped once the context exists; the sharing itself goes on, as the next
    // check shows.
    EXPECT_EQ(second->ShareWith(), nullptr);
    EXPECT_TRUE(GLContextsShare(first->Context(), second->Context()));
    EXPECT_TRUE(known);
    EXPECT_TRUE(ImagesMatch("viewport_shared_texture", TTestImage(192, 128, 0xFF0000), drawn));
}

TEST_F(OpenGLViewportTest, SharingWithAViewportWithoutContextLeavesTheNewOneUnshared)
{
    // Supplies a context with a texture that the new viewport must not know, so missing sharing
    // can be seen and not just assumed.
    TProbeViewport *painted = AddViewport(0, 0);
    ShowAndWaitForPaint(painted);
    ASSERT_TRUE(painted->MakeCurrent());
    const GLuint texture = MakeTexture(255, 0, 0);

    TProbeViewport unpainted(nullptr); // never shown: no context
    auto *viewport = new TProbeViewport(Form.get());
    viewport->SetShareWith(&unpainted);
    TRenderRecord record;
    // Starts as true, so only a handler that ran and did not find the texture can make the check
    // below pass.
    bool known = true;
    TNotifyEvent clear = ClearingHandler(record, 0, 1, 0);
    viewport->SetOnRender([&](TObject *sender) {
        known = glIsTexture(texture) == GL_TRUE;
        clear(sender);
    });
    viewport->SetLeft(200);
    viewport->SetParent(Form.get());
    ASSERT_TRUE(WaitUntil([&] { return viewport->Context() != nullptr; }));
    viewport->Repaint();

    // The reference is cleared here too, although there was no context to share with.
    EXPECT_EQ(viewport->ShareWith(), nullptr);
    EXPECT_EQ(unpainted.Context(), nullptr);
    EXPECT_FALSE(GLContextsShare(painted->Context(), viewport->Context()));
    EXPECT_FALSE(known);
    EXPECT_TRUE(ImagesMatch("viewport_unshared", TTestImage(192, 128, 0x00FF00), record.Pixels));
}

TEST_F(OpenGLViewportTest, ShareWithAfterTheFirstPaintThrows)
{
    TProbeViewport *viewport = AddViewport();
    TOpenGLViewport other(nullptr);
    ShowAndWaitForPaint(viewport);
    // Null is refused like any other viewport: once the context exists, even clearing the setting
    // throws.
    for (TOpenGLViewport *target : {static_cast<TOpenGLViewport *>(&other), static_cast<TOpenGLViewport *>(nullptr)}) {
        try {
            viewport->SetShareWith(target);
            // Reached only if the call above did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, "Cannot share resources after the context has been created");
        }
        EXPECT_EQ(viewport->ShareWith(), nullptr);
    }
}

TEST_F(OpenGLViewportTest, DesignTimePaintsGreyRectangleWithBlackBorderAndNoGL)
{
    TProbeViewport *viewport = AddViewport(20, 10);
    viewport->SetDesigning(true);
    TRenderRecord record;
    viewport->SetOnRender(ClearingHandler(record, 1, 0, 0));
    Form->Show();
    // ShowAndWaitForPaint cannot be used here: it waits for a context, and at design time none is
    // made.
    ASSERT_TRUE(WaitUntil([&] { return viewport->Exposed() && viewport->Paints > 0; }));

    // Grey with a border one pixel wide: rows 0 and 127 and columns 0 and 191, the outermost of a
    // 192 by 128 image.
    TTestImage expected(192, 128, 0x808080);
    for (int x = 0; x < 192; ++x) {
        expected.SetRgb(x, 0, 0x000000);
        expected.SetRgb(x, 127, 0x000000);
    }
    for (int y = 0; y < 128; ++y) {
        expected.SetRgb(0, y, 0x000000);
        expected.SetRgb(191, y, 0x000000);
    }
    TTestImage shown;
    WaitUntil([&] {
        shown = GrabOf(viewport);
        return shown.Width == 192 && shown.Height == 128 && shown.Rgba == expected.Rgba;
    });
    EXPECT_TRUE(ImagesMatch("viewport_design_time", expected, shown));
    EXPECT_EQ(viewport->Context(), nullptr);
    EXPECT_EQ(viewport->DC(), nullptr);
    // The handler is set but must not run, as it would make GL calls without a context.
    EXPECT_EQ(record.Calls, 0);
}

TEST_F(OpenGLViewportTest, DestroyingTheWindowDeletesTheContextAndANewWindowGetsAFreshOne)
{
    TProbeViewport *viewport = AddViewport();
    ShowAndWaitForPaint(viewport);
    ASSERT_TRUE(viewport->MakeCurrent());
    // Serves as a marker: its name is valid in this context and must be unknown in the one made
    // later.
    const GLuint texture = MakeTexture(0, 0, 255);
    ASSERT_EQ(glIsTexture(texture), GL_TRUE);

    // The form's window goes, and the viewport's with it.
    Form->DestroyHandle();
    EXPECT_FALSE(viewport->HandleAllocated());
    EXPECT_EQ(viewport->Context(), nullptr);
    EXPECT_EQ(viewport->DC(), nullptr);
    // The context was current when the window went, so it has to be released as well as deleted.
    EXPECT_EQ(CurrentGLContext(), nullptr);

    bool known = true;
    viewport->SetOnRender([&](TObject *) { known = glIsTexture(texture) == GL_TRUE; });
    Form->Show();
    ASSERT_TRUE(WaitUntil([&] { return viewport->Context() != nullptr; }));
    viewport->Repaint();
    // Texture objects go with the last context that shares them, so a fresh context does not
    // recognise the old name.
    EXPECT_FALSE(known) << "the new context still knows the old one's texture";
    EXPECT_EQ(CurrentGLContext(), viewport->Context());

    // The viewport's own window alone, too.
    viewport->DestroyHandle();
    EXPECT_EQ(viewport->Context(), nullptr);
    // The form is still shown, so making the window again is enough for a paint and a new context
    // to follow.
    viewport->HandleNeeded();
    ASSERT_TRUE(WaitUntil([&] { return viewport->Context() != nullptr; }));
}

TEST_F(OpenGLViewportTest, ShareWithForgetsAViewportFreedBeforeTheFirstPaint)
{
    auto *named = new TProbeViewport(nullptr);
    TProbeViewport *viewport = AddViewport();
    viewport->SetShareWith(named);
    // The viewport still refers to this object, so the deletion must clear that reference; the
    // first paint would otherwise read freed memory.
    delete named;
    EXPECT_EQ(viewport->ShareWith(), nullptr);
    ShowAndWaitForPaint(viewport);
    viewport->Repaint();
    // Losing the viewport it was to share with does not stop it from getting a context of its own.
    EXPECT_NE(viewport->Context(), nullptr);
}

TEST_F(OpenGLViewportTest, FreeingTheViewportDeletesItsContext)
{
    TProbeViewport *viewport = AddViewport();
    ShowAndWaitForPaint(viewport);
    ASSERT_NE(CurrentGLContext(), nullptr);
    // Deleted directly although the form owns it. The viewport must leave both of the form's
    // lists, or the form would later free it a second time.
    delete viewport;
    EXPECT_EQ(CurrentGLContext(), nullptr);
    EXPECT_EQ(Form->ControlCount(), 0);
    EXPECT_EQ(Form->ComponentCount(), 0);
}

} // namespace
