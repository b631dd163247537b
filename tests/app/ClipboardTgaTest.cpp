// TGA pasted off the real X clipboard: a TGA cannot be told from its bytes, so the offered type
// names it; a TGA of the original format (no version 2.0 footer) shows with its alpha, under either name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "support/ClipboardOwner.h"
#include "support/PictureWriters.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"

namespace {

class ClipboardTgaTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }
};

// The TGA is written by the tests' own writer as the original format
// describes it (bottom row first, no footer); ImageMagick's TGA is not used
// here since 6.9.11 stores its rows top first under a bottom-first flag.
TEST_F(ClipboardTgaTest, TgaOfferedUnderItsTypesPastesWithItsAlpha)
{
    const auto rgba = [](int x, int y) {
        return uint32_t(x * 10) << 24 | uint32_t(y * 20) << 16 | uint32_t(x * y) << 8 | uint32_t(x < 4 ? 0 : x * 7);
    };
    TTempFolder folder;
    SetClipboard(nullptr); // the system's own, held by xclip
    int size = 8;
    for (const char *type : {"image/x-tga", "image/tga"}) {
        SCOPED_TRACE(type);
        // Each its own size, so a paste that failed cannot pass for one
        // that worked.
        const int width = size *= 2, height = 8;
        const std::string tga = folder / "picture.tga";
        WriteFileBytes(tga, EncodeTga(width, height, {2, 32, false, false, false}, rgba));
        TClipboardOwner owner(type, tga);
        ASSERT_TRUE(owner.Started()) << "xclip";
        ASSERT_TRUE(WaitUntil([&] {
            TClipboard *clipboard = Clipboard();
            if (!clipboard->Open())
                return false;
            const bool offered = clipboard->HasFormat(CF_BITMAP);
            clipboard->Close();
            return offered;
        })) << "xclip never took the clipboard";
        const size_t before = Messages.size();
        Form->mPasteClick(Form->mPaste);
        ASSERT_TRUE(WaitUntil([&] { return !Form->Pasting(); })) << "the paste never ended";
        ASSERT_EQ(MessageTexts().size(), before) << MessageTexts().back();
        Form->glv->MakeCurrent();
        const CTexture &texture = Form->GetTexture();
        ASSERT_EQ(texture.GetWidth(), uint32_t(width));
        ASSERT_EQ(texture.GetHeight(), uint32_t(height));
        EXPECT_TRUE(texture.GetHasAlpha());
        const std::vector<uint8_t> shown = ReadTextureLevel(texture.GetId(), 0, true);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    wrong += shown[(size_t(y) * width + size_t(x)) * 4 + size_t(k)] != uint8_t(rgba(x, y) >> (24 - 8 * k));
        EXPECT_EQ(wrong, 0);
    }
    SetClipboard(&Fake);
}

} // namespace
