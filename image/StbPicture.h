// CStbPicture: TGA of every kind and Radiance .hdr through stb_image, Debian's build of the
// single-header reader, compiled here with those two types only.
#pragma once

#include "image/PictureDecoder.h"

// Truevision TGA (version 1.0 and 2.0, colour-mapped, true-colour and grey,
// run-length encoded or not, 8, 15, 16, 24 and 32 bits, either row order),
// taken when the source's type is "tga", since a TGA cannot be told from its
// bytes; 32-bit and grey-alpha files keep their alpha. Radiance RGBE
// (.hdr), told by its magic line, is held as half floats.
class CStbPicture : public CPictureDecoder {
public:
    TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) override;
    TStatus Decode(TPixelImage &Image) override;

private:
    const uint8_t *FData = nullptr;
    size_t FSize = 0;
    bool FHdr = false;
};
