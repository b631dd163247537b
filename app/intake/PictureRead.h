// A picture file read the way the window reads one, for the command line:
// the window's fetch step, decoders, checks, seam step and words.
#pragma once

#include <functional>
#include <string>

#include "app/intake/ImageIntake.h"

// GL's largest texture side (GL_MAX_TEXTURE_SIZE) for pictures read outside
// the window: known at once where a context is current, or asked for the
// first time a picture needs it, so that a reader with no context of its
// own makes one only for a picture that has passed every other check, and
// only once. 0 or less: no GL limit applies (there is no GL to ask).
class TTextureLimit {
public:
    explicit TTextureLimit(int Size) : FSize(Size), FKnown(true) {}
    explicit TTextureLimit(std::function<int()> Ask) : FAsk(std::move(Ask)) {}

    bool Known() const { return FKnown; }
    // Asks the first time it is called, unless the size was given.
    int Size();

private:
    std::function<int()> FAsk;
    int FSize = 0;
    bool FKnown = false;
};

struct TPictureRead {
    // As the window's intake ends a request: with isOk, Image holds the
    // pixels (in the picture's own format, top row first) and Seams their scores.
    TIntakeResult Result;
    // Empty with isOk; else what the window says of the same file in its
    // box ("Bitmap size is not power of two", "The file is missing", ...).
    std::string Problem;
};

// Reads the picture file at Path on the calling thread: FileSource, then
// CImageIntake::Decode with the paste's checks, the seams measured as the
// window's worker measures them, the problem worded as the window words a
// file's (PictureProblem with poFile).
TPictureRead ReadPictureFile(const std::string &Path, TTextureLimit &MaxTextureSize);
