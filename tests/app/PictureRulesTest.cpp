// One picture file, three readers: the window opening it, --render and
// --seams must take it or refuse it alike, say why in the same words, and
// show the same pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "image/SeamScore.h"
#include "support/BmpFile.h"
#include "support/PngBytes.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

namespace {

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string SolidBmp(int width, int height, uint32_t rgb)
{
    return EncodeBmp24(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), rgb));
}

// The texture's level 0 as RGB, read back from GL.
TTestImage TextureImage(const CTexture &texture)
{
    TTestImage image(int(texture.GetWidth()), int(texture.GetHeight()));
    std::vector<uint8_t> rgb(size_t(image.Width) * size_t(image.Height) * 3);
    glBindTexture(GL_TEXTURE_2D, texture.GetId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t *p = &rgb[(size_t(y) * size_t(image.Width) + size_t(x)) * 3];
            image.SetRgb(x, y, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    return image;
}

// The seam scores of an image with alpha, from its pixels as the texture
// holds them: every channel, alpha included.
TSeamScore SeamsOf(const TTestImage &image)
{
    TSeamScore score = MeasureSeams(image.Rgba.data(), uint32_t(image.Width), uint32_t(image.Height), 4);
    score.Repetition = MeasureRepetition(image.Rgba.data(), uint32_t(image.Width), uint32_t(image.Height), Rgba8);
    return score;
}

// The window shown at 160 x 120 with its first frame drawn; files live in a
// folder of the test's own.
class PictureRulesTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }

    // What the window says when it opens the file: its box's text, or
    // empty when the picture shows.
    std::string WindowSays(const std::string &path)
    {
        Messages.clear();
        Form->OpenFile(path);
        EXPECT_TRUE(WaitUntil([&] { return !Form->Pasting(); })) << "the open never ended";
        const std::vector<std::string> texts = MessageTexts();
        EXPECT_LE(texts.size(), 1u) << testing::PrintToString(texts);
        return texts.empty() ? std::string() : texts.front();
    }

    int WindowTextureLimit()
    {
        Form->glv->MakeCurrent();
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        return limit;
    }

    TTempFolder Folder;
};

TEST_F(PictureRulesTest, TheCommandLineRefusesWhatTheWindowRefusesInTheSameWords)
{
    // A picture as large as the decoders hold, but wider than GL takes.
    const int limit = WindowTextureLimit();
    ASSERT_GT(limit, 0);
    const uint32_t wide = 2 * uint32_t(limit), high = (uint32_t(1) << 28) / wide;
    ASSERT_GE(high, 1u);
    char overLimit[160];
    std::snprintf(overLimit, sizeof overLimit,
                  "Bitmap is too large to paste: %u x %u pixels (the largest is %d x %d)", wide, high, limit, limit);

    const struct {
        const char *Name;
        bool Exists;
        std::string Bytes;
        std::string Says;
    } cases[] = {
        // Refused from the header before a pixel is decoded, although its
        // pixel data would not decode either.
        {"header_not_power_of_two.png", true, Text(PngClaimingSize(100, 64, 2)), "Bitmap size is not power of two"},
        // Through the toolkit's reader.
        {"not_power_of_two.bmp", true, SolidBmp(100, 64, 0x00FF00), "Bitmap size is not power of two"},
        {"words.png", true, "these are words, not a picture", "Invalid bitmap in the file"},
        {"empty.png", true, "", "Invalid bitmap in the file"},
        {"cut_short.png", true, Text(PngClaimingSize(64, 64, 2)), "Invalid bitmap in the file"},
        {"missing.png", false, "", "The file is missing"},
        {"header_too_large.png", true, Text(PngClaimingSize(65536, 65536, 2)),
         "Bitmap is too large to paste: 65536 x 65536 pixels"},
        {"over_gl_limit.png", true, Text(PngClaimingSize(wide, high, 2)), overLimit},
    };
    std::vector<std::string> paths;
    std::string expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = c.Exists ? Folder.Write(c.Name, c.Bytes) : Folder / c.Name;
        EXPECT_EQ(WindowSays(path), c.Says);
        paths.push_back(path);
        expected += "tessellon: " + path + ": " + c.Says + "\n";
    }

    std::vector<std::string> seams = {"--seams"};
    seams.insert(seams.end(), paths.begin(), paths.end());
    const TToolRun report = RunTool(seams);
    EXPECT_EQ(report.Status, 1);
    EXPECT_EQ(report.Out, "");
    EXPECT_EQ(report.Err, expected);

    const std::string frames = Folder / "frames";
    std::vector<std::string> render = {"--render", frames + "/", "--size", "64x64"};
    render.insert(render.end(), paths.begin(), paths.end());
    const TToolRun drawn = RunTool(render);
    EXPECT_EQ(drawn.Status, 1);
    EXPECT_EQ(drawn.Err, expected);
    EXPECT_TRUE(std::filesystem::is_empty(frames));
}

TEST_F(PictureRulesTest, WithoutAHeadlessContextTheSeamReportHasNoGLLimit)
{
    // The same picture as above, as large as the decoders hold and wider
    // than GL takes: with no GL to ask it is decoded, and its few bytes of
    // pixel data do not decode.
    const std::string path = Folder.Write("over_gl_limit.png", Text(PngClaimingSize(32768, 8192, 2)));
    const std::string good = Folder.Write("good.bmp", SolidBmp(8, 8, 0x00FF00));
    const TToolRun run = RunTool({"--seams", path, good}, "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, good + "\t1.00\t1.00\t1.00\n");
    EXPECT_EQ(run.Err, "tessellon: " + path + ": Invalid bitmap in the file\n");
}

// PngSuite's colour-keyed pictures (tRNS): 16-bit colour and grey, and 8-bit
// colour. The window keeps every pixel's own colour, the key as alpha 0;
// so must the command line, judged against libspng's decoding of the
// files, and their seam scores count the alpha.
TEST_F(PictureRulesTest, ColourKeyedPngsGiveTheSamePixelsAndScoresEverywhere)
{
    const std::string suite = std::string(TT_SOURCE_DIR) + "/tests/data/pngsuite/";
    const char *const names[] = {"tbbn2c16", "tbgn2c16", "tbwn0g16", "tbrn2c08"};
    std::vector<std::string> paths;
    for (const char *name : names)
        paths.push_back(suite + name + ".png");
    const std::string frames = Folder / "frames";
    std::vector<std::string> render = {"--render", frames + "/", "--size", "160x120"};
    render.insert(render.end(), paths.begin(), paths.end());
    const TToolRun drawn = RunTool(render);
    EXPECT_EQ(drawn.Status, 0) << drawn.Err;
    std::vector<std::string> seams = {"--seams"};
    seams.insert(seams.end(), paths.begin(), paths.end());
    const TToolRun report = RunTool(seams);
    EXPECT_EQ(report.Status, 0) << report.Err;

    std::string expectedReport;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = names[i];
        SCOPED_TRACE(name);
        const TTestImage reference = ReadPngFileWithAlpha(paths[i]);
        ASSERT_EQ(reference.Width, 32);
        ASSERT_EQ(reference.Height, 32);

        ASSERT_EQ(WindowSays(paths[i]), "");
        Form->glv->MakeCurrent();
        EXPECT_TRUE(Form->GetTexture().GetHasAlpha());
        EXPECT_TRUE(ImagesMatch("rules_window_" + name, reference, TextureImage(Form->GetTexture()),
                                name.ends_with("16") ? 1 : 0));
        const TSeamScore score = SeamsOf(reference);
        char title[96];
        std::snprintf(title, sizeof title, " - seam x %.1f, y %.1f, repeat %.1f", score.X, score.Y,
                      score.Repetition.Score);
        const std::string caption = Form->Caption();
        EXPECT_EQ(caption.substr(caption.size() - std::min(caption.size(), std::string(title).size())), title);
        // --render draws the frame the window draws of the same texture.
        EXPECT_TRUE(ImagesMatch("rules_render_" + name, Frame(), ReadPngFile(frames + "/" + name + ".png")));
        expectedReport += paths[i] + "\t" + FormatSeamScore(score.X, 2) + "\t" + FormatSeamScore(score.Y, 2) + "\t" +
                          FormatSeamScore(score.Repetition.Score, 2) + "\n";
    }
    EXPECT_EQ(report.Out, expectedReport);
}

} // namespace
