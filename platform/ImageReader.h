// The one way the toolkit's picture readers are used: every picture type
// that is not left to our own decoders (image/) is read here, whether it
// came off the clipboard, from a file or from a drop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TBitmap;

enum TImageRead {
    irOk,       // Bitmap holds the picture
    irInvalid,  // no picture type the toolkit knows, or it does not decode
    irTooLarge, // more than MaxBytes at 4 bytes a pixel; its size is reported
};

// Decodes the picture in Data into Bitmap (replacing its size and pixels),
// made opaque. The type is found from the content, or is Format (a file's
// extension, "tga") when that type's reader takes the bytes: some types
// cannot be told from their content. The size from the picture's header
// decides against MaxBytes before any pixel is decoded, and the toolkit's
// own allocations are held to MaxBytes while it decodes. Width and Height
// report the size whenever it is known (always with irOk and irTooLarge),
// else 0.
TImageRead ReadImageBytes(const void *Data, size_t Size, const std::string &Format, uint64_t MaxBytes,
                          TBitmap &Bitmap, int &Width, int &Height);
