// OpenEXR read from memory: a stream over the bytes that refuses to read past them, the header's
// data window for the size, and the pixels read a band of scan lines at a time into halves.
#include "image/ExrPicture.h"

#include <ImathBox.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <algorithm>
#include <cstring>
#include <climits>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint8_t ExrMagic[4] = {0x76, 0x2F, 0x31, 0x01};

// The file's bytes as the library's input stream; a read past the end
// throws, as a file cut short does.
class TMemoryStream : public Imf::IStream {
public:
    TMemoryStream(const uint8_t *data, size_t size) : Imf::IStream("picture"), Data(data), Size(size) {}

    bool read(char c[], int n) override
    {
        if (n < 0 || Position > Size || Size - Position < uint64_t(n))
            throw std::runtime_error("the file is cut short");
        std::memcpy(c, Data + Position, size_t(n));
        Position += uint64_t(n);
        return Position < Size;
    }
    uint64_t tellg() override { return Position; }
    void seekg(uint64_t position) override { Position = position; }

private:
    const uint8_t *Data;
    uint64_t Size;
    uint64_t Position = 0;
};

// Scan lines read at a time: a few MB of the library's RGBA halves.
constexpr int BandRows = 64;

} // namespace

struct CExrPicture::Impl {
    std::unique_ptr<TMemoryStream> Stream;
    std::unique_ptr<Imf::RgbaInputFile> File;
};

CExrPicture::CExrPicture() : P(std::make_unique<Impl>()) {}
CExrPicture::~CExrPicture() = default;

CPictureDecoder::TStatus CExrPicture::Open(const uint8_t *Data, size_t Size, const std::string &)
{
    FWidth = FHeight = 0;
    P->File.reset();
    if (!Data || Size < 4 || std::memcmp(Data, ExrMagic, 4) != 0)
        return dsNotMine;
    try {
        P->Stream = std::make_unique<TMemoryStream>(Data, Size);
        P->File = std::make_unique<Imf::RgbaInputFile>(*P->Stream);
        const Imath::Box2i window = P->File->dataWindow();
        const int64_t width = int64_t(window.max.x) - window.min.x + 1;
        const int64_t height = int64_t(window.max.y) - window.min.y + 1;
        if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
            P->File.reset();
            return dsInvalid;
        }
        FWidth = uint32_t(width);
        FHeight = uint32_t(height);
        FFormat.HasAlpha = (P->File->channels() & Imf::WRITE_A) != 0;
        FFormat.Sample = stHalf;
        return dsOk;
    } catch (const std::exception &) {
        P->File.reset();
        return dsInvalid;
    }
}

CPictureDecoder::TStatus CExrPicture::Decode(TPixelImage &Image)
{
    if (!P->File || Image.Empty() || Image.Format() != FFormat || Image.Width() != FWidth ||
        Image.Height() != FHeight)
        return dsInvalid;
    try {
        const Imath::Box2i window = P->File->dataWindow();
        const size_t width = FWidth, channels = FFormat.Channels();
        std::vector<Imf::Rgba> band(width * BandRows);
        for (uint32_t y = 0; y < FHeight; y += BandRows) {
            const int rows = int(std::min<uint32_t>(BandRows, FHeight - y));
            const int first = window.min.y + int(y);
            // The frame buffer's origin is the data window's (min.x, first):
            // pixel (x, y) lands at band[(y - first) * width + x - min.x].
            Imf::Rgba *origin = band.data() - int64_t(window.min.x) - int64_t(first) * int64_t(width);
            P->File->setFrameBuffer(origin, 1, width);
            P->File->readPixels(first, first + rows - 1);
            for (int r = 0; r < rows; ++r) {
                uint8_t *out = Image.Row(y + uint32_t(r));
                for (size_t x = 0; x < width; ++x) {
                    const Imf::Rgba &p = band[size_t(r) * width + x];
                    const uint16_t samples[4] = {p.r.bits(), p.g.bits(), p.b.bits(), p.a.bits()};
                    std::memcpy(out + x * channels * 2, samples, channels * 2);
                }
            }
        }
        return dsOk;
    } catch (const std::exception &) {
        return dsInvalid;
    }
}
