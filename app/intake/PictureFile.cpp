/*
 * Decodes an image file to RGB pixels under a byte limit, then refuses sides that are not powers
 * of two or exceed the caller's maximum, putting the first failure's wording in reason.
 */
#include "app/intake/PictureFile.h"

#include <new>

#include "image/PowerOfTwo.h"
#include "toolkit/Picture.h"

bool ReadTexturePicture(const std::string &path, int maxTextureSize, TImageFilePixels &pixels, std::string &reason)
{
    // Captures pixels by reference, so the text gives the dimensions held when it is called, after
    // the read.
    const auto size = [&] { return std::to_string(pixels.Width) + " x " + std::to_string(pixels.Height) + " pixels"; };
    try {
        switch (ReadImageFileRGB(path.c_str(), PictureByteLimit(), pixels)) {
        case ifrOk:
            break;
        case ifrCannotOpen:
            reason = "Cannot open file (" + pixels.Reason + ")";
            return false;
        case ifrInvalid:
            reason = "Invalid bitmap in the file";
            return false;
        case ifrTooLarge:
            reason = "Bitmap is too large: " + size();
            return false;
        }
    } catch (const std::bad_alloc &) {
        reason = "Not enough memory to read the bitmap";
        return false;
    }
    if (!IsPowerOfTwo(pixels.Width) || !IsPowerOfTwo(pixels.Height)) {
        reason = "Bitmap size is not power of two";
        return false;
    }
    // A side equal to the maximum passes: with 4096, 4096 x 4096 is accepted and 8192 x 16
    // refused.
    if (maxTextureSize > 0 && (pixels.Width > maxTextureSize || pixels.Height > maxTextureSize)) {
        reason = "Bitmap is too large: " + size() + " (the largest is " + std::to_string(maxTextureSize) + " x " +
                 std::to_string(maxTextureSize) + ")";
        return false;
    }
    return true;
}
