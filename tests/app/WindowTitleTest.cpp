// Tests of the window caption: a table of piece combinations and the text each gives.
#include "app/window/WindowTitle.h"

#include <gtest/gtest.h>

namespace {

// One row of a table. Name is printed when the row fails and has no part in the comparison; Text()
// has to equal Expected character for character, separators included.
struct TitleCase {
    const char *Name;
    TWindowTitle Title;
    const char *Expected;
};

// Sets the name and size and leaves the other pieces at their defaults, so a row's text grows only
// by what the test sets on top.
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
    // The two scores show the rounding to one decimal: 1.04 reads 1.0 and 3.36 reads 3.4. The
    // titles copied from this one below repeat those numbers, so a change here also changes their
    // expected texts.
    TWindowTitle scored = File("brick.png", 256, 128);
    scored.HasSeamScore = true;
    scored.SeamX = 1.04f;
    scored.SeamY = 3.36f;
    TWindowTitle repeated = scored;
    repeated.HasRepetition = true;
    repeated.Repetition = 3.24f;
    TWindowTitle scaled = scored;
    // A whole ratio prints without decimals, 2.0 as "2", while 1.25 keeps its fraction. The
    // default ratio prints nothing, as the "file" row shows.
    scaled.PixelRatio = 2.0;
    TWindowTitle fractional;
    fractional.PixelRatio = 1.25;
    // Starts from the failed reload, so the file, its size and the problem come along. No
    // repetition or pixel ratio is set, which is why the expected text ends with the seam score.
    TWindowTitle all = failed;
    all.Busy = "pasting 8 x 8...";
    all.HasSeamScore = true;
    all.SeamX = 12.0f;
    all.SeamY = 1.0f;
    all.HasAlpha = true;
    all.Exposure = -3.0f;
    TWindowTitle stored = File("rock.dds", 64, 64);
    stored.StoredFormat = "BC7 + file mipmaps";
    stored.HasAlpha = true;
    TWindowTitle material = scored;
    // The file name copied from scored is still set. The expected text shows the set name in its
    // place, followed by the same size, so a set name wins over a file name.
    material.SetName = "bricks (albedo, normal, roughness)";
    material.MapNote = "height not shown: Bitmap size is not power of two";

    const TitleCase cases[] = {
        {"nothing to say", TWindowTitle{}, "Texture Tessellon"},
        {"file", File("brick.png", 256, 128), "Texture Tessellon - brick.png (256 x 128)"},
        {"failed reload", failed,
         "Texture Tessellon - brick.png (256 x 256) - not reloaded: Bitmap size is not power of two"},
        {"busy paste", busy, "Texture Tessellon - pasting 4096 x 4096..."},
        {"seam score", scored, "Texture Tessellon - brick.png (256 x 128) - seam x 1.0, y 3.4"},
        {"repetition after the seams", repeated,
         "Texture Tessellon - brick.png (256 x 128) - seam x 1.0, y 3.4, repeat 3.2"},
        {"pixel ratio last", scaled, "Texture Tessellon - brick.png (256 x 128) - seam x 1.0, y 3.4 - pixel ratio 2"},
        {"fractional pixel ratio", fractional, "Texture Tessellon - pixel ratio 1.25"},
        {"stored format after the size", stored, "Texture Tessellon - rock.dds (64 x 64) - BC7 + file mipmaps - alpha"},
        {"material", material,
         "Texture Tessellon - bricks (albedo, normal, roughness) (256 x 128) - height not shown: Bitmap size is not "
         "power of two - seam x 1.0, y 3.4"},
        {"everything", all,
         "Texture Tessellon - brick.png (256 x 256) - alpha - exposure -3 - not reloaded: Bitmap size is not power "
         "of two - pasting 8 x 8... - seam x 12.0, y 1.0"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const TitleCase &c : cases)
        EXPECT_EQ(c.Title.Text(), c.Expected) << c.Name;
}

// The previous version's score stands beside an axis whose score moved by
// 0.1 or more; the version notes take their places.
TEST(WindowTitle, KeepsTheScoreOfTheVersionBeforeWhereItMoved)
{
    // The current scores come first and the earlier ones after them, so versions(1.2f, 1.0f, 3.4f,
    // 1.0f) is x moving from 3.4 to 1.2 with y unchanged.
    const auto versions = [](float x, float y, float wasX, float wasY) {
        TWindowTitle t = File("brick.png", 64, 64);
        t.HasSeamScore = true;
        t.SeamX = x;
        t.SeamY = y;
        t.HasPreviousScore = true;
        t.PreviousSeamX = wasX;
        t.PreviousSeamY = wasY;
        return t;
    };
    // The old scores stay in the title and just the flag is cleared, so this row proves that the
    // flag decides and leftover numbers are ignored.
    TWindowTitle noScoreBefore = versions(1.2f, 1.0f, 3.4f, 1.0f);
    noScoreBefore.HasPreviousScore = false;
    TWindowTitle notes = versions(1.2f, 1.0f, 3.4f, 1.0f);
    notes.PreviousNote = "previous not kept: too large";
    notes.Busy = "reloading...";
    notes.VersionView = "previous";

    // The unrounded scores are compared. 1.24 against 1.15 would print as 1.2 and 1.1, yet they
    // lie 0.09 apart and no "was" appears; 1.25 against 1.15 prints the same two numbers and does
    // get one. Each axis is judged alone, so y can stay bare beside a moved x.
    const TitleCase cases[] = {
        {"x moved", versions(1.2f, 1.0f, 3.4f, 1.0f), "Texture Tessellon - brick.png (64 x 64) - seam x 1.2 (was 3.4), y 1.0"},
        {"both moved", versions(1.0f, 5.0f, 1.5f, 2.0f),
         "Texture Tessellon - brick.png (64 x 64) - seam x 1.0 (was 1.5), y 5.0 (was 2.0)"},
        {"by exactly 0.1", versions(1.25f, 1.0f, 1.15f, 1.0f),
         "Texture Tessellon - brick.png (64 x 64) - seam x 1.2 (was 1.1), y 1.0"},
        {"by less than 0.1", versions(1.24f, 1.0f, 1.15f, 1.05f), "Texture Tessellon - brick.png (64 x 64) - seam x 1.2, y 1.0"},
        {"no score before", noScoreBefore, "Texture Tessellon - brick.png (64 x 64) - seam x 1.2, y 1.0"},
        {"notes", notes,
         "Texture Tessellon - brick.png (64 x 64) - previous not kept: too large - reloading... - seam x 1.2 (was 3.4), "
         "y 1.0 - previous"},
    };
    for (const TitleCase &c : cases)
        EXPECT_EQ(c.Title.Text(), c.Expected) << c.Name;
}

} // namespace
