// CPictureDecoder: the shape every reader of a picture type other than PNG shares, so that the
// intake checks a picture's size and format from its header before it allocates for its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/PixelImage.h"

struct TStoredBlocks;

class CPictureDecoder {
public:
    enum TStatus {
        dsOk,
        dsNotMine, // Open: not this decoder's type
        dsInvalid, // this decoder's type, but it does not decode (damaged, cut short, an unknown kind)
        dsRefused, // Open: this decoder's type, of a kind not shown; Refusal() says which
    };

    virtual ~CPictureDecoder() = default;

    // Reads the header of the picture in Data (which must outlive the
    // decoder). Type is the type the source's name gives (a file's
    // extension, "tga"), for types that cannot be told from their bytes.
    virtual TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) = 0;
    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    TPixelFormat Format() const { return FFormat; }

    // Decodes the picture opened into Image, which must be Width() x
    // Height() of Format(). Nothing in Image is to be shown unless dsOk.
    virtual TStatus Decode(TPixelImage &Image) = 0;

    // GPU texture files: the levels the file holds itself (level 0 and the
    // smaller ones that follow it, each half the one above), and each of
    // them decoded into an image of its size and Format().
    virtual uint32_t StoredLevels() const { return 1; }
    virtual TStatus DecodeLevel(uint32_t Level, TPixelImage &Image) { return Level == 0 ? Decode(Image) : dsInvalid; }
    // Block-compressed files: every level's blocks as stored, for a driver
    // that takes the format to sample as they are; null for other files and
    // for those that must be decoded to be shown as they are meant (see the
    // readers), or when they cannot be held.
    virtual std::shared_ptr<const TStoredBlocks> StoredBlocks() { return nullptr; }
    // How the file stores its texels, for the title ("BC7", "RGBA8"); empty
    // for ordinary picture files.
    const std::string &StoredFormat() const { return FStoredFormat; }
    // With dsRefused: why the picture is not shown ("Cube maps are not shown").
    const std::string &Refusal() const { return FRefusal; }

protected:
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    TPixelFormat FFormat;
    std::string FStoredFormat;
    std::string FRefusal;
};
