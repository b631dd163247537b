// The fixture of the window's tests: a fresh TMain per test with message boxes recorded and a fake
// clipboard that offers what the test puts on it and counts how it is used.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PreviewStatePrint.h"
#include "app/window/Main.h"
#include "image/LinearLight.h"
#include "toolkit/Bitmap.h"
#include "toolkit/BitmapSeam.h"
#include "platform/Clipboard.h"
#include "toolkit/MessageBox.h"
#include "support/EventWait.h"
#include "support/Image.h"

// A clipboard that offers what a test puts on it and counts how it is used.
class TFakeClipboard : public TClipboard {
public:
    bool Reachable = true;
    bool OffersBitmap = false;
    TClipboardRead Read = crOk;
    // The image handed out (copied into the reader's bitmap).
    TBitmap Image;
    // A size to report in place of the image's own (-1: its own).
    int ClaimedWidth = -1;
    int ClaimedHeight = -1;

    int Opens = 0;
    int Closes = 0;
    int Depth = 0; // opened and not yet closed
    int GetBitmapCalls = 0;

    // Back to reachable and empty, with the counts at 0.
    void Reset()
    {
        Reachable = true;
        OffersBitmap = false;
        Read = crOk;
        Image.SetSize(0, 0);
        ClaimedWidth = ClaimedHeight = -1;
        Opens = Closes = Depth = GetBitmapCalls = 0;
    }

    // Offers a bitmap of the size, its pixels from Colour(x, y) (0xRRGGBB).
    void Offer(int width, int height, const std::function<uint32_t(int, int)> &Colour = nullptr)
    {
        OffersBitmap = true;
        Read = crOk;
        Image.SetSize(width, height);
        if (Colour)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t rgb = Colour(x, y);
                    Image.Canvas->Pixels[x][y] = RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
                }
    }

    bool Open() override
    {
        if (!Reachable)
            return false;
        ++Opens;
        ++Depth;
        return true;
    }
    bool HasFormat(unsigned Format) override
    {
        EXPECT_GT(Depth, 0) << "asked while closed";
        return Format == CF_BITMAP && OffersBitmap;
    }
    TClipboardRead GetBitmap(TBitmap &Bitmap, int &Width, int &Height) override
    {
        EXPECT_GT(Depth, 0) << "read while closed";
        ++GetBitmapCalls;
        Width = ClaimedWidth >= 0 ? ClaimedWidth : Image.Width();
        Height = ClaimedHeight >= 0 ? ClaimedHeight : Image.Height();
        if (Read != crOk)
            return Read;
        Bitmap.Assign(Image);
        if (ClaimedWidth >= 0)
            ClaimBitmapSize(Bitmap, ClaimedWidth, ClaimedHeight);
        return crOk;
    }
    void Close() override
    {
        ++Closes;
        --Depth;
    }
};

// A TMain of its own for every test, with the message box and the clipboard
// replaced by recorders. Not shown unless the test shows it.
class MainTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreviousBox = SetMessageBoxHandler([this](const TMessageBoxRequest &request) { Messages.push_back(request); });
        PreviousClipboard = SetClipboard(&Fake);
        // The window filters colour as light, as the program starts it.
        SetSrgbFiltering(true);
        Form = new TMain(nullptr);
    }

    void TearDown() override
    {
        SetSrgbFiltering(false);
        if (Form) {
            TCloseAction action = caHide;
            Form->FormClose(Form, action);
            delete Form;
        }
        SetClipboard(PreviousClipboard);
        SetMessageBoxHandler(PreviousBox);
    }

    // Shows the form in its restored state with this client size and waits
    // until the window system shows it.
    void ShowAt(int width, int height)
    {
        Form->SetWindowState(wsNormal);
        Form->SetClientSize(width, height);
        Form->Show();
        ASSERT_TRUE(WaitUntil([&] { return Form->glv->Exposed(); })) << "the window never appeared";
        ASSERT_TRUE(WaitUntil([&] { return Form->glv->Width() == width && Form->glv->Height() == height; }))
            << "the viewport is " << Form->glv->Width() << " x " << Form->glv->Height();
    }

    // Shows the form at this client size and paints a first frame, which
    // makes the context and the 32 x 32 placeholder texture.
    void ShowFirstFrame(int width, int height)
    {
        ShowAt(width, height);
        if (testing::Test::HasFatalFailure())
            return;
        Frame();
        ASSERT_EQ(Form->GetTexture().GetWidth(), 32u);
    }

    // Paints the viewport now and returns what the frame drew, read from the
    // back buffer before the swap.
    TTestImage Frame()
    {
        TTestImage pixels;
        TMain *form = Form;
        Form->glv->SetOnRender([form, &pixels](TObject *sender) {
            form->glvRender(sender);
            glFinish();
            pixels = ReadFramebuffer(0, 0, form->glv->Width(), form->glv->Height());
        });
        Form->glv->Repaint();
        Form->glv->SetOnRender(EventMethod(Form, &TMain::glvRender));
        EXPECT_EQ(pixels.Width, Form->glv->Width()) << "no frame was drawn";
        return pixels;
    }

    // Pastes through the fake clipboard and waits until the paste's result
    // has arrived; true when nothing was reported.
    bool Paste()
    {
        const size_t before = Messages.size();
        Form->mPasteClick(Form->mPaste);
        EXPECT_TRUE(WaitUntil([&] { return !Form->Pasting(); })) << "the paste never ended";
        return Messages.size() == before;
    }

    // The caption without the seam scores that end it once a picture is
    // shown, for tests about the other pieces.
    std::string CaptionWithoutSeams() const
    {
        const std::string caption = Form->Caption();
        const size_t seams = caption.rfind(" - seam x ");
        return seams == std::string::npos ? caption : caption.substr(0, seams);
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const TMessageBoxRequest &request : Messages)
            texts.push_back(request.Text);
        return texts;
    }

    TMain *Form = nullptr;
    TFakeClipboard Fake;
    std::vector<TMessageBoxRequest> Messages;

private:
    TMessageBoxHandler PreviousBox;
    TClipboard *PreviousClipboard = nullptr;
};

// The placeholder's rule: black on the outline of the square (0, 0)-(30, 30)
// and on both diagonals, white elsewhere.
inline bool PlaceholderBlack(int x, int y)
{
    const bool outline = ((x == 0 || x == 30) && y >= 0 && y <= 30) || ((y == 0 || y == 30) && x >= 0 && x <= 30);
    const bool diagonal = x == y;
    const bool antiDiagonal = x + y == 32 && y >= 1 && y <= 31;
    return outline || diagonal || antiDiagonal;
}

inline uint32_t PlaceholderRgb(int x, int y) { return PlaceholderBlack(x, y) ? 0x000000 : 0xFFFFFF; }
