// Feeds arbitrary bytes to the picture intake's decoders the way a file or
// the clipboard does: the PNG decoder and row stream, stb_image's TGA and
// Radiance readers, the OpenEXR reader, libtiff's 16-bit TIFF and the DDS
// and KTX 2.0 readers (their block decoders and Zstandard levels), with the
// type a file's name would give chosen by the first byte. The GL limit is kept small so that
// the fuzzer tries many pictures rather than a few huge ones; the checks
// against it come before any allocation, as they do at any size.
//
// Any sanitizer report, crash or broken invariant below is a finding.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/intake/ImageIntake.h"
#include "image/GpuTexture.h"

namespace {

constexpr int Limit = 1024;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_picture_decode: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const types[] = {"png", "tga", "hdr", "exr", ""};
    TIntakeSource source;
    source.Format = types[data[0] % 5];
    source.Bytes.assign(data + 1, data + size);
    const std::atomic<bool> cancel{false};
    const TIntakeResult result = CImageIntake::Decode(std::move(source), Limit, cancel);
    if (result.Status == isOk) {
        const TPixelImage &image = result.Image;
        if (image.Empty() || int(image.Width()) != result.Width || int(image.Height()) != result.Height ||
            result.Width > Limit || result.Height > Limit)
            Fail("a decoded picture is incomplete or beyond the limit");
        // A texture file's own levels: each half the one above, in its format.
        uint32_t width = image.Width(), height = image.Height();
        for (const TPixelImage &level : result.FileLevels) {
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
            if (level.Width() != width || level.Height() != height || level.Format() != image.Format())
                Fail("a file's mip level is of the wrong size or format");
        }
        // Blocks as stored: a full chain of the picture's size, each level
        // exactly its blocks, so that the upload hands GL no short level.
        if (const TStoredBlocks *blocks = result.Blocks.get()) {
            if (blocks->Width != image.Width() || blocks->Height != image.Height() ||
                blocks->Levels.size() != FullChainLevels(blocks->Width, blocks->Height))
                Fail("blocks as stored are not the picture's full chain");
            for (size_t level = 0; level < blocks->Levels.size(); ++level)
                if (blocks->Levels[level].size() !=
                    BlockLevelBytes(blocks->Format, std::max<uint32_t>(1, blocks->Width >> level),
                                    std::max<uint32_t>(1, blocks->Height >> level)))
                    Fail("a level of blocks as stored is not its size");
        }
    } else if (!result.Image.Empty()) {
        Fail("a refused picture left pixels behind");
    }
    return 0;
}
