// What the user is told when a picture cannot be shown, worded for where it came from
// (clipboard or file), so every source speaks with the paste's voice.
#pragma once

#include <string>

#include "app/intake/ImageIntake.h"

// Where a picture came from, as its problems name it.
enum TPictureOrigin {
    poClipboard, // "Invalid bitmap in the clipboard"
    poFile,      // "Invalid bitmap in the file"
};

// What the user is told when a picture cannot be shown: the paste's
// messages ("Bitmap size is not power of two", "Bitmap is too large to
// paste: ...", ...), worded for where it came from. Empty for isOk.
std::string PictureProblem(const TIntakeResult &Result, TPictureOrigin Origin);

// What the user is told when a picture file cannot be read at all, from the
// system's error number: "The file is missing" (ENOENT), else "Cannot read
// the file: " and the system's words for it.
std::string ReadProblem(int Error);

// "Bitmap is too large to paste: W x H pixels", with GL's largest size when
// that was the limit (Limit > 0).
std::string TooLargeProblem(int Width, int Height, int Limit);
