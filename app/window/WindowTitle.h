// The window's caption, built from independent pieces (file, problem, busy work, seam scores) so
// no source of news overwrites another's; it always starts with the tool's name.
#pragma once

#include <string>

// The window's caption, put together from what the window currently has to
// say. It always starts with "Texture Tessellon", so that a window list or a
// test can find the tool whatever it shows; the other pieces follow in a
// fixed order, each only when it has something to say:
//
//   Texture Tessellon - NAME (W x H) - STORED - alpha - exposure +2 - PROBLEM - KEPT - BUSY
//       - seam x 1.0 (was 3.4), y 1.0 - pixel ratio 2 - VIEW
//
// Each source of news (file loading, pasting, analysis) fills its own piece
// and asks for Text() again, so that no piece overwrites another's.
struct TWindowTitle {
    // The file shown and its size in pixels; empty while the placeholder or
    // a pasted picture is shown.
    std::string FileName;
    int Width = 0;
    int Height = 0;
    // How a GPU texture file shown stores its texels ("BC7", "BC1 + file
    // mipmaps"), said after its size; empty for other pictures.
    std::string StoredFormat;
    // The texture holds such a file's blocks as stored (the driver decodes
    // them as it samples) rather than texels decoded on the processor; said
    // in the About box.
    bool AsStored = false;
    // The picture shown has alpha (a colour key counts).
    bool HasAlpha = false;
    // The exposure in stops; said when not 0.
    float Exposure = 0.0f;
    // Why the picture shown is not the latest one, e.g. "not reloaded: Bitmap
    // size is not power of two". Said here rather than in a box, so that a
    // save in the artist's editor never interrupts them.
    std::string Problem;
    // Why the picture this one replaced was not kept as the previous
    // version, e.g. "previous not kept: too large".
    std::string PreviousNote;
    // Work under way, e.g. "pasting 4096 x 4096...".
    std::string Busy;
    // The texture's seam scores, when they have been computed.
    bool HasSeamScore = false;
    float SeamX = 0.0f;
    float SeamY = 0.0f;
    // Its repetition score, said after the seams: "seam x 1.0, y 1.1, repeat 3.2".
    bool HasRepetition = false;
    float Repetition = 0.0f;
    // Device pixels per logical pixel of the window; said only when it is
    // not 1, so that on a scaled screen the user knows that Scale 1 shows one
    // texel per device pixel, not per logical one.
    double PixelRatio = 1.0;
    // The scores of the version this one replaced, when both have scores;
    // an axis whose score moved by 0.1 or more shows it: "x 1.2 (was 3.4)".
    bool HasPreviousScore = false;
    float PreviousSeamX = 0.0f;
    float PreviousSeamY = 0.0f;
    // What the view shows instead of the current version ("previous",
    // "difference"), or why it cannot; last, so that the title ends in it.
    std::string VersionView;
    // Not in the caption; for the About box: the anisotropy the wall and
    // floor sample with and the driver's largest (0: not known yet).
    float Anisotropy = 0.0f;
    float DriverAnisotropy = 0.0f;
    // A material of several maps: its name and the maps shown, said in the
    // file's place ("bricks (albedo, normal, roughness)"); the maps left out
    // and why ("normal not shown: Bitmap size is not power of two"), said
    // after the problem; each map's scores, for the About box.
    std::string SetName;
    std::string MapNote;
    std::string MapScores;

    std::string Text() const;
};

// Whether a seam score moved enough between two versions for the title to
// keep the old one beside it: by 0.1 or more (a hair less counts, so that a
// step of 0.1 in float arithmetic is not lost).
bool SeamScoreMoved(float Before, float After);
