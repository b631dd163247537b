// The PNG decoder: common 8-bit files inflated whole by libdeflate and unfiltered straight into the
// image, the rest (16 bits, colour keys, palettes, grey, interlace) through libspng row by row, with
// chunk allocations bounded against hostile files.
#include "image/PngDecoder.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <spng.h>
#include <vector>

#include "platform/PageMemory.h"
#include "image/PngChunks.h"
#include "image/PngUnfilter.h"

namespace {

// Ancillary chunks (text, colour profiles) are skipped, but libspng holds
// them while it reads: bound what a hostile file can make it allocate.
constexpr size_t ChunkLimit = size_t(64) << 20;
constexpr size_t ChunkCacheLimit = size_t(128) << 20;

bool Cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// The image data of a PNG: its IDAT chunks' contents in order. False when
// the chunks up to the last IDAT are not sound; libspng then gives the
// verdict.
bool ImageData(const uint8_t *data, size_t size, std::vector<std::pair<const uint8_t *, size_t>> &parts)
{
    CPngImageData chunks(data, size);
    const uint8_t *part = nullptr;
    size_t bytes = 0;
    for (;;) {
        switch (chunks.Next(part, bytes)) {
        case CPngImageData::ipData: parts.emplace_back(part, bytes); break;
        case CPngImageData::ipEnd: return true;
        case CPngImageData::ipBroken: return false;
        }
    }
}

} // namespace

// Whole-image decoding of the common kinds (8-bit RGB or RGBA, not
// interlaced, no colour key): all the image data inflated by libdeflate in
// one call, then unfiltered straight into the image's rows. About twice as fast as libspng's
// row-by-row inflate, at the price of one buffer of the filtered rows, so it
// is only taken while that buffer stays under WholeImageLimit.
namespace {

CPngDecoder::TStatus DecodeWhole(const uint8_t *data, size_t size, const spng_ihdr &header, TPixelImage &image,
                                 const std::atomic<bool> *cancel)
{
    const size_t bpp = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4 : 3;
    const size_t width = header.width, height = header.height;
    const size_t rowBytes = width * bpp;
    const size_t stride = rowBytes + 1;
    std::vector<std::pair<const uint8_t *, size_t>> parts;
    if (!ImageData(data, size, parts) || parts.empty())
        return CPngDecoder::psInvalid;
    const uint8_t *compressed = parts[0].first;
    size_t compressedSize = parts[0].second;
    std::vector<uint8_t> joined;
    if (parts.size() > 1) {
        size_t total = 0;
        for (const auto &part : parts)
            total += part.second;
        joined.reserve(total);
        for (const auto &part : parts)
            joined.insert(joined.end(), part.first, part.first + part.second);
        compressed = joined.data();
        compressedSize = joined.size();
    }
    std::unique_ptr<uint8_t, TFreeLargeBuffer> filtered(static_cast<uint8_t *>(AllocateLargeBuffer(stride * height)));
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!filtered || !inflater)
        return CPngDecoder::psInvalid;
    // Exactly the image's bytes, with the stream's own checksum checked; a
    // stream that is short, long or damaged goes to libspng.
    if (libdeflate_zlib_decompress(inflater.get(), compressed, compressedSize, filtered.get(), stride * height,
                                   nullptr) != LIBDEFLATE_SUCCESS)
        return CPngDecoder::psInvalid;
    std::vector<uint8_t>().swap(joined);
    // Rows unfilter straight into the image, against the image's row above,
    // 64 rows between looks at Cancel.
    for (size_t y = 0; y < height; y += 64) {
        if (Cancelled(cancel))
            return CPngDecoder::psCancelled;
        uint8_t *out = image.Row(uint32_t(y));
        if (!UnfilterPngRows(filtered.get() + y * stride, stride, y ? out - rowBytes : nullptr, out, rowBytes,
                             std::min<size_t>(64, height - y), rowBytes, bpp))
            return CPngDecoder::psInvalid;
    }
    return CPngDecoder::psOk;
}

} // namespace

struct CPngDecoder::Impl {
    const uint8_t *Data = nullptr;
    size_t Size = 0;
    spng_ctx *Ctx = nullptr;
    spng_ihdr Header{};
    bool Keyed = false;
};

CPngDecoder::CPngDecoder() : P(new Impl) {}

CPngDecoder::~CPngDecoder()
{
    if (P->Ctx)
        spng_ctx_free(P->Ctx);
    delete P;
}

CPngDecoder::TStatus CPngDecoder::Open(const void *Data, size_t Size)
{
    FWidth = FHeight = 0;
    if (!Data || Size < sizeof(PngSignature) || std::memcmp(Data, PngSignature, sizeof(PngSignature)) != 0)
        return psNotPng;
    if (P->Ctx)
        spng_ctx_free(P->Ctx);
    // The chunks' CRCs already guard the compressed bytes; the stream's own
    // checksum over every decompressed byte would add a tenth to the time.
    P->Ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    if (!P->Ctx)
        return psInvalid;
    spng_set_chunk_limits(P->Ctx, ChunkLimit, ChunkCacheLimit);
    // The largest size a PNG header may state: the callers check against
    // their own limits before decoding.
    spng_set_image_limits(P->Ctx, 0x7FFFFFFF, 0x7FFFFFFF);
    if (spng_set_png_buffer(P->Ctx, Data, Size) != 0 || spng_get_ihdr(P->Ctx, &P->Header) != 0)
        return psInvalid;
    // tRNS, when there is one, stands before the image data: libspng reads
    // up to it here.
    spng_trns trns{};
    const bool keyed = spng_get_trns(P->Ctx, &trns) == 0;
    const uint8_t type = P->Header.color_type;
    FFormat.HasAlpha = keyed || type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    FFormat.Sample = P->Header.bit_depth == 16 ? stUnorm16 : stUnorm8;
    P->Keyed = keyed;
    P->Data = static_cast<const uint8_t *>(Data);
    P->Size = Size;
    FWidth = P->Header.width;
    FHeight = P->Header.height;
    return psOk;
}

CPngDecoder::TStatus CPngDecoder::Decode(TPixelImage &Image, const std::atomic<bool> *Cancel)
{
    FDecodedWhole = false;
    if (!P->Ctx || Image.Empty() || Image.Format() != FFormat || Image.Width() != FWidth || Image.Height() != FHeight)
        return psInvalid;
    const spng_ihdr &h = P->Header;
    if (h.bit_depth == 8 && h.interlace_method == SPNG_INTERLACE_NONE && !P->Keyed &&
        (h.color_type == SPNG_COLOR_TYPE_TRUECOLOR || h.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA)) {
        const uint64_t filtered =
            (uint64_t(h.width) * (h.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4) + 1) * h.height;
        if (filtered <= WholeImageLimit) {
            const TStatus status = DecodeWhole(P->Data, P->Size, h, Image, Cancel);
            FDecodedWhole = status == psOk;
            if (status != psInvalid)
                return status;
        }
    }
    // Straight into the image's rows, libspng making every kind RGB8, RGBA8
    // or RGBA16 and the colour key alpha; 16-bit RGB alone comes a row at a
    // time through a small buffer that loses the alpha libspng adds.
    const bool wide = FFormat.Sample == stUnorm16;
    const bool narrowed = wide && !FFormat.HasAlpha;
    const int format = wide ? SPNG_FMT_RGBA16 : FFormat.HasAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    if (narrowed && h.interlace_method != SPNG_INTERLACE_NONE) {
        // An interlaced row comes once a pass, each pass's pixels in their
        // places in the row: the whole image at once is simpler, and these
        // files are rare and small.
        size_t bytes = 0;
        if (spng_decoded_image_size(P->Ctx, format, &bytes) != 0)
            return psInvalid;
        std::unique_ptr<uint8_t, TFreeLargeBuffer> whole(static_cast<uint8_t *>(AllocateLargeBuffer(bytes)));
        if (!whole || spng_decode_image(P->Ctx, whole.get(), bytes, format, SPNG_DECODE_TRNS) != 0)
            return psInvalid;
        for (uint32_t y = 0; y < FHeight; ++y) {
            const uint8_t *in = whole.get() + size_t(y) * FWidth * 8;
            uint8_t *out = Image.Row(y);
            for (uint32_t x = 0; x < FWidth; ++x)
                std::memcpy(out + size_t(x) * 6, in + size_t(x) * 8, 6);
        }
        return Cancelled(Cancel) ? psCancelled : psOk;
    }
    if (spng_decode_image(P->Ctx, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS) != 0)
        return psInvalid;
    const size_t rowBytes = Image.RowBytes();
    std::vector<uint8_t> wideRow(narrowed ? size_t(FWidth) * 8 : 0);
    for (;;) {
        if (Cancelled(Cancel))
            return psCancelled;
        spng_row_info info{};
        int error = spng_get_row_info(P->Ctx, &info);
        if (error == SPNG_EOI)
            return psOk;
        if (error != 0 || info.row_num >= FHeight)
            return psInvalid;
        uint8_t *row = Image.Row(info.row_num);
        if (!narrowed) {
            // Interlaced rows are visited once a pass; libspng puts each
            // pass's pixels in their places in the whole row.
            error = spng_decode_row(P->Ctx, row, rowBytes);
        } else {
            error = spng_decode_row(P->Ctx, wideRow.data(), wideRow.size());
            if (error == 0 || error == SPNG_EOI)
                for (uint32_t x = 0; x < FWidth; ++x)
                    std::memcpy(row + size_t(x) * 6, wideRow.data() + size_t(x) * 8, 6);
        }
        if (error == SPNG_EOI)
            return psOk;
        if (error != 0)
            return psInvalid;
    }
}
