// The About box's text.

#include "app/window/AboutBox.h"

#include <cstdio>

#include "image/SeamScore.h"

// Builds the About box's text from a fixed notice and what the window's title holds at that
// moment. Each block of data, from the stored format to the anisotropy, adds its own paragraph,
// and one that is absent adds nothing, so the notice can stand alone. Nothing is measured here:
// the caller must have filled the title in first.
const char AboutText[] = "Texture Tessellon version 1.0\r\n\r\n"
                         "Copy a power-of-two bitmap in any image editor and press Ctrl+V here; "
                         "right-click for every command.";

std::string AboutMessage(const TWindowTitle &Title)
{
    std::string text = AboutText;
    if (!Title.StoredFormat.empty())
        text += "\r\n\r\nStored in its file as " + Title.StoredFormat +
                (Title.AsStored ? ", and drawn from its blocks as stored." : ".");
    if (Title.HasSeamScore)
        text += "\r\n\r\nSeam score of this texture: across " + FormatSeamScore(Title.SeamX, 1) + ", down " +
                FormatSeamScore(Title.SeamY, 1) +
                " (about 1: no stronger than the texture's own detail; well above 1: a visible seam).";
    // The repetition and previous-version paragraphs also require a current seam score, whatever
    // their own flags say.
    if (Title.HasSeamScore && Title.HasRepetition)
        text += "\r\n\r\nRepetition score: " + FormatSeamScore(Title.Repetition, 1) +
                " (about 1: even from a distance; well above 1: a region stands out and repeats with every tile).";
    if (!Title.MapScores.empty())
        text += "\r\n\r\nSeam scores of each map:\r\n" + Title.MapScores;
    if (Title.HasSeamScore && Title.HasPreviousScore)
        text += "\r\n\r\nSeam score of the previous version: across " + FormatSeamScore(Title.PreviousSeamX, 1) +
                ", down " + FormatSeamScore(Title.PreviousSeamY, 1) + ".";
    // Zero means that no frame has asked the driver yet, so there is no figure to give.
    if (Title.Anisotropy > 0.0f) {
        char anisotropy[160];
        std::snprintf(anisotropy, sizeof(anisotropy),
                      "\r\n\r\nAnisotropic filtering on the wall and floor: %g (the driver offers up to %g).",
                      double(Title.Anisotropy), double(Title.DriverAnisotropy));
        text += anisotropy;
    }
    return text;
}
