// The PNG conformance suite (PngSuite) through every way a picture comes in: the window opening
// the file, the window pasting it off the real X clipboard, and --render; each judged against
// libspng's decoding of the file, alpha and colour keys included, and its damaged files refused.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "image/PowerOfTwo.h"
#include "support/ClipboardOwner.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"
#include "support/ToolRun.h"

namespace {

struct TSuiteFile {
    std::string Name; // without ".png"
    std::string Path;
    TTestImage Reference; // libspng's pixels with alpha; empty for a damaged file
    bool HasAlpha = false;
    bool Bits16 = false;

    // What the window says of it: empty when it shows.
    std::string Says(bool file) const
    {
        if (Reference.Width == 0)
            return file ? "Invalid bitmap in the file" : "Invalid bitmap in the clipboard";
        if (!IsPowerOfTwo(Reference.Width) || !IsPowerOfTwo(Reference.Height))
            return "Bitmap size is not power of two";
        return "";
    }
    // Sixteen bits shown on an 8-bit display may land one step away.
    int Tolerance() const { return Bits16 ? 1 : 0; }
};

const std::vector<TSuiteFile> &SuiteFiles()
{
    static const std::vector<TSuiteFile> files = [] {
        std::vector<TSuiteFile> all;
        const std::string folder = std::string(TT_SOURCE_DIR) + "/tests/data/pngsuite";
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".png")
                continue;
            TSuiteFile file;
            file.Name = entry.path().stem().string();
            file.Path = entry.path().string();
            file.Reference = ReadPngFileWithAlpha(file.Path, &file.HasAlpha, &file.Bits16);
            all.push_back(std::move(file));
        }
        std::sort(all.begin(), all.end(), [](const TSuiteFile &a, const TSuiteFile &b) { return a.Name < b.Name; });
        return all;
    }();
    return files;
}

// An image's alpha as grey, so that ImagesMatch judges it.
TTestImage AlphaOf(const TTestImage &image)
{
    TTestImage alpha(image.Width, image.Height);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t a = image.Rgba[(size_t(y) * image.Width + x) * 4 + 3];
            alpha.SetRgb(x, y, a << 16 | a << 8 | a);
        }
    return alpha;
}

// The texture's level 0 with its alpha.
TTestImage TextureWithAlpha(const CTexture &texture)
{
    const std::vector<uint8_t> rgba = ReadTextureLevel(texture.GetId(), 0, true);
    TTestImage image(int(texture.GetWidth()), int(texture.GetHeight()));
    image.Rgba = rgba;
    return image;
}

class PngSuiteTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }

    // What the window shows after a file was opened or pasted: the message,
    // and when none, the texture is checked against the reference.
    void ExpectShown(const TSuiteFile &f, const std::string &path)
    {
        Form->glv->MakeCurrent();
        const CTexture &texture = Form->GetTexture();
        ASSERT_EQ(texture.GetWidth(), uint32_t(f.Reference.Width));
        ASSERT_EQ(texture.GetHeight(), uint32_t(f.Reference.Height));
        EXPECT_EQ(texture.GetHasAlpha(), f.HasAlpha);
        EXPECT_EQ(texture.GetFormat().Sample, f.Bits16 ? stUnorm16 : stUnorm8);
        const TTestImage shown = TextureWithAlpha(texture);
        EXPECT_TRUE(ImagesMatch(path + "_" + f.Name, f.Reference, shown, f.Tolerance()));
        EXPECT_TRUE(ImagesMatch(path + "_alpha_" + f.Name, AlphaOf(f.Reference), AlphaOf(shown), f.Tolerance()));
        const std::string caption = CaptionWithoutSeams();
        EXPECT_EQ(caption.find(" - alpha") != std::string::npos, f.HasAlpha) << caption;
    }

    std::vector<std::string> Said(size_t before) const
    {
        const std::vector<std::string> texts = MessageTexts();
        return std::vector<std::string>(texts.begin() + long(std::min(before, texts.size())), texts.end());
    }
};

TEST_F(PngSuiteTest, TheWindowOpensEveryFileAsLibspngDecodesIt)
{
    ASSERT_GT(SuiteFiles().size(), 150u);
    for (const TSuiteFile &f : SuiteFiles()) {
        SCOPED_TRACE(f.Name);
        const size_t before = Messages.size();
        Form->OpenFile(f.Path);
        ASSERT_TRUE(WaitUntil([&] { return !Form->Pasting(); })) << "the open never ended";
        const std::string says = f.Says(true);
        if (!says.empty()) {
            EXPECT_EQ(Said(before), std::vector<std::string>{says});
            continue;
        }
        EXPECT_EQ(Said(before), std::vector<std::string>{});
        ExpectShown(f, "open");
    }
}

TEST_F(PngSuiteTest, PastingEachFileOffTheClipboardShowsTheSame)
{
    SetClipboard(nullptr); // the system's own, held by xclip
    for (const TSuiteFile &f : SuiteFiles()) {
        // The odd sizes say only what the file test says of them.
        if (f.Reference.Width != 0 && f.Says(false) != "")
            continue;
        SCOPED_TRACE(f.Name);
        TClipboardOwner owner("image/png", f.Path);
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
        const std::string says = f.Says(false);
        if (!says.empty()) {
            EXPECT_EQ(Said(before), std::vector<std::string>{says});
            continue;
        }
        EXPECT_EQ(Said(before), std::vector<std::string>{});
        ExpectShown(f, "paste");
    }
    SetClipboard(&Fake);
}

// --render of every file in one run: the frame of a picture shown opaque
// is the picture tiled; one with alpha over the checker is the picture
// blended over the checker's greys; the damaged files are named with the
// window's words and leave no frame.
TEST(PngSuiteRender, EveryFileIsDrawnAsLibspngDecodesIt)
{
    TTempFolder folder;
    std::vector<std::string> paths;
    std::string expectedErr;
    for (const TSuiteFile &f : SuiteFiles()) {
        paths.push_back(f.Path);
        if (!f.Says(true).empty())
            expectedErr += "tessellon: " + f.Path + ": " + f.Says(true) + "\n";
    }
    for (const char *alpha : {"opaque", "checker"}) {
        SCOPED_TRACE(alpha);
        const std::string frames = folder / alpha;
        std::vector<std::string> args = {"--render", frames + "/", "--size", "64x64", "--alpha", alpha};
        args.insert(args.end(), paths.begin(), paths.end());
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, expectedErr);
        for (const TSuiteFile &f : SuiteFiles()) {
            SCOPED_TRACE(f.Name);
            const std::string out = frames + "/" + f.Name + ".png";
            if (!f.Says(true).empty()) {
                EXPECT_FALSE(std::filesystem::exists(out));
                continue;
            }
            const TTestImage frame = ReadPngFile(out);
            ASSERT_EQ(frame.Width, 64);
            // Tile (0, 0) has its corner at the frame's middle: the 2 x 2
            // tiles around it are the picture repeated.
            const int w = f.Reference.Width, h = f.Reference.Height;
            TTestImage expected(2 * w, 2 * h), drawn(2 * w, 2 * h);
            for (int y = 0; y < 2 * h; ++y)
                for (int x = 0; x < 2 * w; ++x) {
                    const int fx = 32 - w + x, fy = 32 - h + y;
                    drawn.SetRgb(x, y, frame.Rgb(fx, fy));
                    const uint8_t *p = &f.Reference.Rgba[(size_t(y % h) * w + size_t(x % w)) * 4];
                    uint32_t rgb = 0;
                    for (int k = 0; k < 3; ++k) {
                        double c = p[k];
                        if (std::string(alpha) == "checker" && f.HasAlpha) {
                            // Squares of 8 pixels from the frame's bottom left.
                            const bool light = ((fx / 8) + ((63 - fy) / 8)) % 2 == 0;
                            const double grey = light ? 0.8 * 255 : 0.6 * 255;
                            c = grey + (c - grey) * p[3] / 255.0;
                        }
                        rgb = rgb << 8 | uint32_t(std::lround(c));
                    }
                    expected.SetRgb(x, y, rgb);
                }
            EXPECT_TRUE(ImagesMatch(std::string("render_") + alpha + "_" + f.Name, expected, drawn,
                                    f.Tolerance() + (std::string(alpha) == "checker" ? 1 : 0)));
        }
    }
}

} // namespace
