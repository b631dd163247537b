// CPngDecoder: decodes PNGs straight into the RGB layout textures take, without the toolkit and
// without a second full-size copy, dropping alpha exactly as the toolkit does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "image/PixelImage.h"

// Decodes PNG files straight into the RGB layout textures take, without the
// toolkit: libspng, row by row, into the caller's pixel array, so that no
// other full-size copy of the image exists while it runs. The size is known
// from the header before any pixel is decoded, so the caller can refuse an
// image before it allocates for it. Alpha is dropped the way the toolkit
// drops it when it makes an image opaque, so both decoders give the same
// pixels.
class CPngDecoder {
public:
    enum TStatus {
        psOk,
        psNotPng,       // the data does not start like a PNG, or is a kind left to the toolkit
        psInvalid,      // a PNG that does not decode
        psCancelled,    // Cancel became true while it decoded
    };

    CPngDecoder();
    ~CPngDecoder();
    CPngDecoder(const CPngDecoder &) = delete;
    CPngDecoder &operator=(const CPngDecoder &) = delete;

    // Reads the header of the PNG in Data (which must outlive the decoder).
    // psNotPng for data that is not a PNG, and for the rare kinds decoded
    // through the toolkit (16 bits a channel and interlaced); psInvalid for
    // a PNG whose header is broken.
    TStatus Open(const void *Data, size_t Size);
    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }

    // Decodes the image opened into Image, which must be an RGB image
    // (no alpha) of Width() x Height(). Checks Cancel between rows.
    TStatus DecodeRGB(TPixelImage &Image, const std::atomic<bool> *Cancel = nullptr);

    // The most bytes of filtered rows the decoder may hold besides the image
    // to decode 8-bit RGB(A) PNGs in one piece, which is much faster; larger
    // images are decoded row by row. 0 always decodes row by row.
    uint64_t WholeImageLimit = uint64_t(320) << 20;
    // Whether the last DecodeRGB that succeeded took the whole-image path.
    bool DecodedWhole() const { return FDecodedWhole; }

private:
    struct Impl;
    Impl *P;
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    bool FDecodedWhole = false;
};
