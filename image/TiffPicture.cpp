// 16-bit TIFF through libtiff read from memory: the header's tags checked, then strips or tiles
// decoded into RGB(A) rows, with libtiff's messages kept off the terminal.
#include "image/TiffPicture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// The bytes in memory as libtiff's client file.
struct TMemory {
    const uint8_t *Data = nullptr;
    uint64_t Size = 0;
    uint64_t At = 0;
};

tmsize_t ReadMemory(thandle_t handle, void *buffer, tmsize_t size)
{
    auto &m = *static_cast<TMemory *>(handle);
    if (size < 0)
        return -1;
    const uint64_t n = std::min<uint64_t>(uint64_t(size), m.At < m.Size ? m.Size - m.At : 0);
    std::memcpy(buffer, m.Data + m.At, size_t(n));
    m.At += n;
    return tmsize_t(n);
}

tmsize_t WriteMemory(thandle_t, void *, tmsize_t) { return -1; }

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto &m = *static_cast<TMemory *>(handle);
    uint64_t base = whence == SEEK_CUR ? m.At : whence == SEEK_END ? m.Size : 0;
    // Offsets are unsigned: a move back from the current place or the end
    // arrives as its two's complement.
    m.At = base + offset;
    return m.At;
}

int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return static_cast<TMemory *>(handle)->Size; }
int MapMemory(thandle_t, void **, toff_t *) { return 0; }
void UnmapMemory(thandle_t, void *, toff_t) {}

// libtiff's errors and warnings: a damaged file is answered by the intake's
// own message, not by lines on the terminal.
int Quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// The most one block (strip or tile) may take: larger ones are refused.
constexpr tmsize_t MaxBlockBytes = tmsize_t(256) << 20;

bool IsTiff(const uint8_t *data, size_t size)
{
    if (size < 8)
        return false;
    return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

} // namespace

struct CTiffPicture::Impl {
    TMemory Memory;
    TIFF *Tiff = nullptr;
    uint16_t Samples = 0;   // per pixel, extra samples included
    uint16_t Colours = 0;   // 1 grey, 3 RGB
    int Alpha = -1;         // the sample that is alpha, or -1
    bool Premultiplied = false;
    bool Planes = false;    // one plane a sample

    ~Impl()
    {
        if (Tiff)
            TIFFClose(Tiff);
    }

    // Sample `sample` of `count` pixels, `stride` samples apart, to channel
    // `outSample` of pixels `outStride` samples apart.
    void Pixels(const uint16_t *in, int sample, uint32_t count, uint32_t stride, uint16_t *out, size_t outStride,
                int outSample) const
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i * outStride + size_t(outSample)] = in[size_t(i) * stride + size_t(sample)];
    }
};

CTiffPicture::CTiffPicture() : P(std::make_unique<Impl>()) {}
CTiffPicture::~CTiffPicture() = default;

CPictureDecoder::TStatus CTiffPicture::Open(const uint8_t *Data, size_t Size, const std::string &)
{
    if (!IsTiff(Data, Size))
        return dsNotMine;
    P = std::make_unique<Impl>();
    P->Memory = {Data, Size, 0};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return dsInvalid;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxBlockBytes);
    // "m": no memory mapping, the reads go through the functions above.
    P->Tiff = TIFFClientOpenExt("picture", "rm", &P->Memory, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                                SizeOfMemory, MapMemory, UnmapMemory, options);
    TIFFOpenOptionsFree(options);
    if (!P->Tiff)
        return dsInvalid;
    TIFF *tiff = P->Tiff;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return dsInvalid;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    const uint16_t colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    // Only 16-bit unsigned grey or RGB: every other kind is the toolkit's.
    if (bits != 16 || format != SAMPLEFORMAT_UINT ||
        (photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_MINISBLACK) || samples < colours)
        return dsNotMine;
    if (width == 0 || height == 0)
        return dsInvalid;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    P->Samples = samples;
    P->Colours = colours;
    P->Planes = planar == PLANARCONFIG_SEPARATE;
    // The first sample after the colours is alpha when the file says so, or
    // says nothing of it (as many writers do).
    if (samples > colours) {
        const uint16_t kind = extraCount > 0 && extra ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
        P->Alpha = colours;
        P->Premultiplied = kind == EXTRASAMPLE_ASSOCALPHA;
    }
    FWidth = width;
    FHeight = height;
    FFormat = TPixelFormat{P->Alpha >= 0, stUnorm16};
    return dsOk;
}

CPictureDecoder::TStatus CTiffPicture::Decode(TPixelImage &Image)
{
    if (!P->Tiff || Image.Width() != FWidth || Image.Height() != FHeight || Image.Format() != FFormat)
        return dsInvalid;
    TIFF *tiff = P->Tiff;
    const size_t outChannels = FFormat.Channels();
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t blockWidth = FWidth, blockHeight = 1;
    if (tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight) ||
            blockWidth == 0 || blockHeight == 0)
            return dsInvalid;
    } else {
        uint32_t rowsPerStrip = FHeight;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        blockHeight = std::clamp<uint32_t>(rowsPerStrip, 1, FHeight);
    }
    const uint32_t perBlock = P->Planes ? 1 : P->Samples;
    // A block's samples in 64 bits, checked against what libtiff decodes.
    const uint64_t blockSamples = uint64_t(blockWidth) * blockHeight * perBlock;
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (blockBytes <= 0 || blockBytes > MaxBlockBytes || uint64_t(blockBytes) < blockSamples * 2)
        return dsInvalid;
    std::vector<uint16_t> block(size_t(blockBytes + 1) / 2);
    const uint16_t planes = P->Planes ? P->Samples : 1;
    for (uint16_t plane = 0; plane < planes; ++plane)
        for (uint32_t y0 = 0; y0 < FHeight; y0 += blockHeight)
            for (uint32_t x0 = 0; x0 < FWidth; x0 += blockWidth) {
                const tmsize_t got =
                    tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), block.data(), blockBytes)
                          : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), block.data(), blockBytes);
                const uint32_t rows = std::min(blockHeight, FHeight - y0);
                const uint32_t columns = std::min(blockWidth, FWidth - x0);
                // A strip may end short only past the picture's last row.
                if (got < 0 || uint64_t(got) < (uint64_t(rows - 1) * blockWidth + columns) * perBlock * 2)
                    return dsInvalid;
                for (uint32_t r = 0; r < rows; ++r) {
                    uint16_t *out = reinterpret_cast<uint16_t *>(Image.Row(y0 + r)) + size_t(x0) * outChannels;
                    const uint16_t *in = block.data() + size_t(r) * blockWidth * perBlock;
                    // Each sample of the file that is shown, to its channel.
                    for (int s = 0; s < int(P->Samples); ++s) {
                        if (P->Planes && s != plane)
                            continue;
                        const int inSample = P->Planes ? 0 : s;
                        if (s < P->Colours) {
                            // Grey goes to all three colours.
                            for (int c = 0; c < 3; ++c)
                                if (P->Colours == 3 ? c == s : true)
                                    P->Pixels(in, inSample, columns, perBlock, out, outChannels, c);
                        } else if (s == P->Alpha) {
                            P->Pixels(in, inSample, columns, perBlock, out, outChannels, 3);
                        }
                    }
                }
            }
    if (P->Premultiplied)
        for (uint32_t y = 0; y < FHeight; ++y) {
            uint16_t *p = reinterpret_cast<uint16_t *>(Image.Row(y));
            for (uint32_t x = 0; x < FWidth; ++x, p += 4)
                for (int c = 0; c < 3; ++c)
                    p[c] = p[3] ? uint16_t(std::min<uint32_t>(65535, (uint32_t(p[c]) * 65535 + p[3] / 2) / p[3])) : 0;
        }
    return dsOk;
}
