/*
 * Builds the window title from a fixed name and whichever parts are set, always in the same order:
 * file with size, problem, busy text, seam scores.
 */
#include "app/WindowTitle.h"

#include <cstdio>

std::string TWindowTitle::Text() const
{
    std::string text = "Texture Tessellon";
    if (!FileName.empty())
        text += " - " + FileName + " (" + std::to_string(Width) + " x " + std::to_string(Height) + ")";
    if (!Problem.empty())
        text += " - " + Problem;
    if (!Busy.empty())
        text += " - " + Busy;
    if (HasSeamScore) {
        char score[64];
        std::snprintf(score, sizeof(score), " - seam x %.1f, y %.1f", double(SeamX), double(SeamY));
        text += score;
    }
    return text;
}
