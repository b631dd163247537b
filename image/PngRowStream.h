// CPngRowStream: the rows of an in-memory PNG handed out a few at a time in texture layout, so a
// huge picture can be uploaded band by band without ever being held whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/PixelFormat.h"

// The rows of a PNG held in memory, handed out a few at a time in the
// layout textures take (8-bit RGB, or RGBA with the alpha kept, packed), so
// that a large image never needs a full-size copy: the stream holds a few
// bands of filtered rows, a few MB, whatever the image's size. It takes the
// common kind, 8-bit RGB or RGBA without interlace or colour key, and leaves
// the rest to CPngDecoder.
//
// Images of more than a megabyte of image data are inflated on a thread of
// the stream's own, a few bands ahead of the rows read, so that on two cores
// inflating and unfiltering run side by side; smaller ones are inflated as
// their rows are read.
//
// The verdict is strict: image data that is damaged, cut short or runs on
// past the image, or a stream checksum that does not match, makes the read
// that meets it invalid, after earlier reads may have handed out rows. A
// caller that wants the final word decodes the image again with CPngDecoder.
class CPngRowStream {
public:
    enum TStatus {
        rsOk,
        rsNotMine,   // Open: not a PNG, a header that does not read, or a kind left to CPngDecoder
        rsInvalid,   // the image data does not decode as this image's rows
        rsCancelled, // *Cancel became true
    };

    CPngRowStream();
    // Stops the inflating thread, if any, and waits for it; promptly, also
    // in the middle of an image.
    ~CPngRowStream();
    CPngRowStream(const CPngRowStream &) = delete;
    CPngRowStream &operator=(const CPngRowStream &) = delete;

    // Reads the header of the PNG in Data. Data and *Cancel must outlive
    // the stream (or the next Open). Nothing is inflated or allocated until
    // the first read, so the caller can check the size first.
    TStatus Open(const void *Data, size_t Size, const std::atomic<bool> *Cancel = nullptr);
    uint32_t Width() const;
    uint32_t Height() const;
    // Rgb8 or Rgba8: the layout of the rows handed out.
    TPixelFormat Format() const;
    // Rows handed out so far.
    uint32_t RowsRead() const;
    // Whether the image data is inflated on a thread of the stream's own.
    bool Threaded() const;

    // Writes the next Count rows, top first, Width() pixels of Format() each, packed,
    // to Out. rsInvalid, with nothing written, when Count passes the rows
    // left or the stream is not open. After a read that returns anything but
    // rsOk, every later read returns the same.
    TStatus ReadRows(uint8_t *Out, uint32_t Count);

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
