// CExrPicture: OpenEXR pictures through the OpenEXR library, held as half floats.
#pragma once

#include <memory>

#include "image/PictureDecoder.h"

// OpenEXR files (scan lines or tiles, any compression the library knows),
// told by their magic number, read through the library's RGBA interface:
// luminance and chroma files come out as RGB too. The data window is the
// picture; alpha is kept when the file has an A channel.
class CExrPicture : public CPictureDecoder {
public:
    CExrPicture();
    ~CExrPicture() override;
    TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) override;
    TStatus Decode(TPixelImage &Image) override;

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
