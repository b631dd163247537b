// CPngDecoder: decodes PNGs of every kind straight into the layout textures take, without the
// toolkit and without a second full-size copy, keeping alpha, colour keys and 16 bits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "image/PixelImage.h"

// Decodes PNG files straight into the layout textures take, without the
// toolkit: libspng, row by row, into the caller's pixel array, so that no
// other full-size copy of the image exists while it runs. The size and the
// pixel format are known from the header before any pixel is decoded, so
// the caller can refuse an image before it allocates for it. Every kind
// keeps what it has: alpha (a colour key, tRNS, is alpha 0 on the keyed
// colour, which is kept), and 16 bits a channel.
class CPngDecoder {
public:
    enum TStatus {
        psOk,
        psNotPng,       // the data does not start like a PNG
        psInvalid,      // a PNG that does not decode
        psCancelled,    // Cancel became true while it decoded
    };

    CPngDecoder();
    ~CPngDecoder();
    CPngDecoder(const CPngDecoder &) = delete;
    CPngDecoder &operator=(const CPngDecoder &) = delete;

    // Reads the header of the PNG in Data (which must outlive the decoder).
    // psNotPng for data that is not a PNG; psInvalid for a PNG whose header
    // is broken.
    TStatus Open(const void *Data, size_t Size);
    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    // What the pixels hold: alpha for grey-alpha and RGBA, and for any kind
    // with a tRNS chunk; 16-bit samples for 16-bit files, 8 for the rest.
    TPixelFormat Format() const { return FFormat; }

    // Decodes the image opened into Image, which must be Width() x Height()
    // of Format(). Checks Cancel between rows.
    TStatus Decode(TPixelImage &Image, const std::atomic<bool> *Cancel = nullptr);

    // The most bytes of filtered rows the decoder may hold besides the image
    // to decode 8-bit RGB(A) PNGs in one piece, which is much faster; larger
    // images are decoded row by row. 0 always decodes row by row.
    uint64_t WholeImageLimit = uint64_t(320) << 20;
    // Whether the last Decode that succeeded took the whole-image path.
    bool DecodedWhole() const { return FDecodedWhole; }

private:
    struct Impl;
    Impl *P;
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    TPixelFormat FFormat;
    bool FDecodedWhole = false;
};
