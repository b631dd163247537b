// Assembles the window caption from its pieces in their fixed order.
#include "app/window/WindowTitle.h"

#include <cmath>
#include <cstdio>

// Compares the unrounded scores in double with a margin of 1e-6: the floats 1.2 and 1.3 lie about
// 0.0999999 apart and still count as moved. A NaN on either side compares false, so it counts as
// not moved.
bool SeamScoreMoved(float Before, float After) { return std::fabs(double(After) - double(Before)) >= 0.1 - 1e-6; }

namespace {

// " (was 3.4)" when the score moved, else nothing.
std::string Was(bool HasPrevious, float Before, float After)
{
    // The test sees the scores before rounding, so a step from 1.04 to 1.06 prints as 1.1 with no
    // old value beside it.
    if (!HasPrevious || !SeamScoreMoved(Before, After))
        return std::string();
    char text[48];
    std::snprintf(text, sizeof(text), " (was %.1f)", double(Before));
    return text;
}

} // namespace

std::string TWindowTitle::Text() const
{
    std::string text = "Texture Tessellon";
    // A set's name wins over the file's. With both empty the size is left out too, whatever Width
    // and Height hold.
    if (!SetName.empty() || !FileName.empty())
        text.append(" - ").append(SetName.empty() ? FileName : SetName).append(" (").append(std::to_string(Width)).append(" x ")
            .append(std::to_string(Height)).append(")");
    if (!StoredFormat.empty())
        text.append(" - ").append(StoredFormat);
    if (HasAlpha)
        text += " - alpha";
    if (Exposure != 0.0f) {
        char exposure[32];
        // The sign is written for positive values too: 2 gives +2, 0.5 gives +0.5.
        std::snprintf(exposure, sizeof(exposure), " - exposure %+g", double(Exposure));
        text += exposure;
    }
    if (!Problem.empty())
        text.append(" - ").append(Problem);
    if (!MapNote.empty())
        text.append(" - ").append(MapNote);
    if (!PreviousNote.empty())
        text.append(" - ").append(PreviousNote);
    if (!Busy.empty())
        text.append(" - ").append(Busy);
    // The repetition is nested here, so without seam scores it is not said. Each axis is judged by
    // itself: x from 3.4 to 1.0 gains its old value, y from 1.0 to 1.05 does not.
    if (HasSeamScore) {
        char x[32], y[32];
        std::snprintf(x, sizeof(x), "%.1f", double(SeamX));
        std::snprintf(y, sizeof(y), "%.1f", double(SeamY));
        text.append(" - seam x ").append(x).append(Was(HasPreviousScore, PreviousSeamX, SeamX));
        text.append(", y ").append(y).append(Was(HasPreviousScore, PreviousSeamY, SeamY));
        if (HasRepetition) {
            char repeat[32];
            std::snprintf(repeat, sizeof(repeat), "%.1f", double(Repetition));
            text.append(", repeat ").append(repeat);
        }
    }
    if (PixelRatio != 1.0) {
        char ratio[64];
        std::snprintf(ratio, sizeof(ratio), " - pixel ratio %g", PixelRatio);
        text += ratio;
    }
    if (!VersionView.empty())
        text.append(" - ").append(VersionView);
    return text;
}
