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
// paste: ...", ...), worded for where it came from; a file that cannot be
// read at all (isUnreachable with the system's error number) is "The file
// is missing" or "Cannot read the file: " and the system's words. Empty for
// isOk.
std::string PictureProblem(const TIntakeResult &Result, TPictureOrigin Origin);

// "Bitmap is too large to paste: W x H pixels", with GL's largest size when
// that was the limit (Limit > 0).
std::string TooLargeProblem(int Width, int Height, int Limit);
