// Assembles the window caption from its pieces in their fixed order.
#include "app/window/WindowTitle.h"

#include <cstdio>

std::string TWindowTitle::Text() const
{
    std::string text = "Texture Tessellon";
    if (!FileName.empty())
        text.append(" - ").append(FileName).append(" (").append(std::to_string(Width)).append(" x ")
            .append(std::to_string(Height)).append(")");
    if (HasAlpha)
        text += " - alpha";
    if (Exposure != 0.0f) {
        char exposure[32];
        std::snprintf(exposure, sizeof(exposure), " - exposure %+g", double(Exposure));
        text += exposure;
    }
    if (!Problem.empty())
        text.append(" - ").append(Problem);
    if (!Busy.empty())
        text.append(" - ").append(Busy);
    if (HasSeamScore) {
        char score[64];
        std::snprintf(score, sizeof(score), " - seam x %.1f, y %.1f", double(SeamX), double(SeamY));
        text += score;
    }
    if (PixelRatio != 1.0) {
        char ratio[64];
        std::snprintf(ratio, sizeof(ratio), " - pixel ratio %g", PixelRatio);
        text += ratio;
    }
    return text;
}
