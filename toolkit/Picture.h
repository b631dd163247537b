// TPicture, a picture loaded from a file by its extension (bitmaps, icons, metafiles), refusing
// bitmaps too large to hold before any pixel is read.
#pragma once

#include <cstdint>

class TBitmap;

// A picture loaded from a file, of a kind chosen by the file's extension
// (upper or lower case alike):
//   .bmp         Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits a pixel,
//                uncompressed, bit fields or run-length encoded, bottom-up
//                or top-down, with any of the usual header versions;
//   .ico         icons;
//   .wmf, .emf   metafiles.
// Only a bitmap gives pixels. Of an icon or a metafile only the header is
// checked and nothing of the content is kept: asking for it as a bitmap
// gives an empty one.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture &) = delete;
    TPicture &operator=(const TPicture &) = delete;

    // Replaces the picture with the file's content. Throws Exception when no
    // reader knows the extension, when the file cannot be read, when its
    // content is not valid for its kind, and when a bitmap is too large to
    // hold (see PictureByteLimit); the picture is then empty.
    void LoadFromFile(const char *fileName);

    // The content as a bitmap, owned by the picture and never null. After an
    // icon or a metafile (or no file) it is a new, empty bitmap.
    TBitmap *Bitmap();

private:
    struct Impl;
    Impl *P;
};

// The largest bitmap a picture takes on: bytes at 4 a pixel. Checked in 64
// bits against the size in the file's header before any pixel is read.
uint64_t PictureByteLimit();
