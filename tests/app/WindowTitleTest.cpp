// Tests of the window caption: a table of piece combinations and the text each gives.
#include "app/window/WindowTitle.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase {
    const char *Name;
    TWindowTitle Title;
    const char *Expected;
};

TWindowTitle File(const char *name, int w, int h)
{
    TWindowTitle t;
    t.FileName = name;
    t.Width = w;
    t.Height = h;
    return t;
}

TEST(WindowTitle, PiecesAppearInTheirOrderAndOnlyWhenSet)
{
    TWindowTitle failed = File("brick.png", 256, 256);
    failed.Problem = "not reloaded: Bitmap size is not power of two";
    TWindowTitle busy;
    busy.Busy = "pasting 4096 x 4096...";
    TWindowTitle scored = File("brick.png", 256, 128);
    scored.HasSeamScore = true;
    scored.SeamX = 1.04f;
    scored.SeamY = 3.36f;
    TWindowTitle scaled = scored;
    scaled.PixelRatio = 2.0;
    TWindowTitle fractional;
    fractional.PixelRatio = 1.25;
    TWindowTitle all = failed;
    all.Busy = "pasting 8 x 8...";
    all.HasSeamScore = true;
    all.SeamX = 12.0f;
    all.SeamY = 1.0f;
    all.HasAlpha = true;
    all.Exposure = -3.0f;

    const TitleCase cases[] = {
        {"nothing to say", TWindowTitle{}, "Texture Tessellon"},
        {"file", File("brick.png", 256, 128), "Texture Tessellon - brick.png (256 x 128)"},
        {"failed reload", failed,
         "Texture Tessellon - brick.png (256 x 256) - not reloaded: Bitmap size is not power of two"},
        {"busy paste", busy, "Texture Tessellon - pasting 4096 x 4096..."},
        {"seam score", scored, "Texture Tessellon - brick.png (256 x 128) - seam x 1.0, y 3.4"},
        {"pixel ratio last", scaled, "Texture Tessellon - brick.png (256 x 128) - seam x 1.0, y 3.4 - pixel ratio 2"},
        {"fractional pixel ratio", fractional, "Texture Tessellon - pixel ratio 1.25"},
        {"everything", all,
         "Texture Tessellon - brick.png (256 x 256) - alpha - exposure -3 - not reloaded: Bitmap size is not power "
         "of two - pasting 8 x 8... - seam x 12.0, y 1.0"},
    };
    for (const TitleCase &c : cases)
        EXPECT_EQ(c.Title.Text(), c.Expected) << c.Name;
}

} // namespace
