// CTiffPicture: 16-bit TIFF through libtiff, so that height and normal maps keep their 16 bits;
// other TIFFs are left to the toolkit's reader.
#pragma once

#include <memory>

#include "image/PictureDecoder.h"

// TIFF (classic and BigTIFF) of 16-bit unsigned samples: grey, grey and
// alpha, RGB or RGBA, in strips or tiles, interleaved or in planes, any
// compression libtiff knows. Held as 16-bit RGB(A); premultiplied alpha is
// divided out. Other TIFFs (8 bits and below, floats, palettes, CMYK) are
// not this reader's: the toolkit reads them as it always did.
class CTiffPicture : public CPictureDecoder {
public:
    CTiffPicture();
    ~CTiffPicture() override;
    TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) override;
    TStatus Decode(TPixelImage &Image) override;

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
