// The About box's text.

#include "app/window/AboutBox.h"

#include "image/SeamScore.h"

const char AboutText[] = "Texture Tessellon version 1.0\r\n\r\n"
                         "Copy a power-of-two bitmap in any image editor and press Ctrl+V here; "
                         "right-click for every command.";

std::string AboutMessage(const TWindowTitle &Title)
{
    std::string text = AboutText;
    if (Title.HasSeamScore)
        text += "\r\n\r\nSeam score of this texture: across " + FormatSeamScore(Title.SeamX, 1) + ", down " +
                FormatSeamScore(Title.SeamY, 1) +
                " (about 1: no stronger than the texture's own detail; well above 1: a visible seam).";
    if (!Title.MapScores.empty())
        text += "\r\n\r\nSeam scores of each map:\r\n" + Title.MapScores;
    if (Title.HasSeamScore && Title.HasPreviousScore)
        text += "\r\n\r\nSeam score of the previous version: across " + FormatSeamScore(Title.PreviousSeamX, 1) +
                ", down " + FormatSeamScore(Title.PreviousSeamY, 1) + ".";
    return text;
}
