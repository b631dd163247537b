// The words for pictures that cannot be shown, one set for the window and
// the command line.
#include "app/intake/PictureProblem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string TooLargeProblem(int Width, int Height, int Limit)
{
    char text[160];
    if (Limit > 0)
        std::snprintf(text, sizeof(text), "Bitmap is too large to paste: %d x %d pixels (the largest is %d x %d)",
                      Width, Height, Limit, Limit);
    else
        std::snprintf(text, sizeof(text), "Bitmap is too large to paste: %d x %d pixels", Width, Height);
    return text;
}

namespace {

// Why a file cannot be read at all, from the system's error number.
std::string ReadProblem(int Error)
{
    if (Error == ENOENT)
        return "The file is missing";
    return std::string("Cannot read the file: ") + std::strerror(Error);
}

} // namespace

std::string PictureProblem(const TIntakeResult &Result, TPictureOrigin Origin)
{
    const bool file = Origin == poFile;
    if (Result.Status == isUnreachable && Result.Error != 0)
        return ReadProblem(Result.Error);
    switch (Result.Status) {
    case isOk: return std::string();
    // A file that holds no picture is as invalid as one that does not decode.
    case isNoImage: return file ? "Invalid bitmap in the file" : "No bitmap in the clipboard";
    case isInvalid: return file ? "Invalid bitmap in the file" : "Invalid bitmap in the clipboard";
    case isNotPowerOfTwo: return "Bitmap size is not power of two";
    case isTooLarge: return TooLargeProblem(Result.Width, Result.Height, Result.Limit);
    case isOutOfMemory: return TooLargeProblem(Result.Width, Result.Height, 0);
    case isUnreachable: return file ? "Cannot read the file" : "Failed to paste bitmap";
    case isUnreadable: return file ? "Invalid bitmap in the file" : "Failed to paste bitmap";
    case isNoContext: return file ? "Failed to load the picture" : "Failed to paste bitmap";
    case isRefused: return Result.Refusal;
    }
    return std::string();
}
