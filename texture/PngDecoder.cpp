#include "texture/PngDecoder.h"

#include <cstring>
#include <spng.h>
#include <vector>

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Ancillary chunks (text, colour profiles) are skipped, but libspng holds
// them while it reads: bound what a hostile file can make it allocate.
constexpr size_t ChunkLimit = size_t(64) << 20;
constexpr size_t ChunkCacheLimit = size_t(128) << 20;

// 16-bit to 8-bit the way the toolkit rounds: x / 257 to the nearest
// (never a tie).
inline uint8_t To8(uint16_t x) { return uint8_t((uint32_t(x) * 255 + 32895) >> 16); }

bool Cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

} // namespace

struct CPngDecoder::Impl {
    spng_ctx *Ctx = nullptr;
    spng_ihdr Header{};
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
    if (P->Header.bit_depth == 16 && P->Header.interlace_method != SPNG_INTERLACE_NONE)
        return psNotPng;
    FWidth = P->Header.width;
    FHeight = P->Header.height;
    return psOk;
}

CPngDecoder::TStatus CPngDecoder::DecodeRGB(TPixelImage &Image, const std::atomic<bool> *Cancel)
{
    if (!P->Ctx || Image.Empty() || Image.HasAlpha() || Image.Width() != FWidth || Image.Height() != FHeight)
        return psInvalid;
    const bool wide = P->Header.bit_depth == 16;
    // Eight bits a channel go straight into the image's rows (libspng drops
    // alpha itself); sixteen bits come a row at a time through a small
    // buffer, rounded as the toolkit rounds.
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGB8;
    if (spng_decode_image(P->Ctx, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE) != 0)
        return psInvalid;
    const size_t rowBytes = Image.RowBytes();
    std::vector<uint16_t> wideRow(wide ? size_t(FWidth) * 4 : 0);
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
        if (!wide) {
            // Interlaced rows are visited once a pass; libspng puts each
            // pass's pixels in their places in the whole row.
            error = spng_decode_row(P->Ctx, row, rowBytes);
        } else {
            error = spng_decode_row(P->Ctx, wideRow.data(), wideRow.size() * 2);
            if (error == 0 || error == SPNG_EOI)
                for (uint32_t x = 0; x < FWidth; ++x) {
                    row[x * 3] = To8(wideRow[x * 4]);
                    row[x * 3 + 1] = To8(wideRow[x * 4 + 1]);
                    row[x * 3 + 2] = To8(wideRow[x * 4 + 2]);
                }
        }
        if (error == SPNG_EOI)
            return psOk;
        if (error != 0)
            return psInvalid;
    }
}
