// Writes the fuzzer's seed corpus into the folder named on the command line:
// one small bitmap file of each kind the picture reader takes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BmpFile.h"

namespace {

TBmpSpec Spec(int bits, int width, int height, TBmpSpec::THeader header, TBmpSpec::TCompression compression,
              bool topDown = false)
{
    TBmpSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Bits = bits;
    spec.Header = header;
    spec.Compression = compression;
    spec.TopDown = topDown;
    uint32_t state = uint32_t(bits * 131 + width * 17 + height);
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    if (bits <= 8) {
        for (uint32_t i = 0; i < (1u << bits); ++i)
            spec.Palette.push_back(next() & 0xFFFFFF);
    }
    for (int i = 0; i < width * height; ++i) {
        // Runs of equal values now and then, so run-length data has both modes.
        const uint32_t value = (i % 5 < 2 && i > 0) ? spec.Pixels.back() : next();
        spec.Pixels.push_back(bits <= 8 ? value % (1u << bits) : value);
    }
    return spec;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const struct {
        const char *Name;
        TBmpSpec Spec;
    } seeds[] = {
        {"mono", Spec(1, 13, 3, TBmpSpec::Info, TBmpSpec::Plain)},
        {"nibbles", Spec(4, 7, 3, TBmpSpec::Info, TBmpSpec::Plain)},
        {"bytes", Spec(8, 5, 3, TBmpSpec::Info, TBmpSpec::Plain)},
        {"bytes_top_down", Spec(8, 5, 3, TBmpSpec::Info, TBmpSpec::Plain, true)},
        {"bytes_core", Spec(8, 4, 2, TBmpSpec::Core, TBmpSpec::Plain)},
        {"bytes_v5", Spec(8, 4, 2, TBmpSpec::V5, TBmpSpec::Plain)},
        {"rle8", Spec(8, 12, 4, TBmpSpec::Info, TBmpSpec::RunLength)},
        {"rle4", Spec(4, 12, 4, TBmpSpec::Info, TBmpSpec::RunLength)},
        {"rgb555", Spec(16, 5, 3, TBmpSpec::Info, TBmpSpec::Plain)},
        {"rgb24", Spec(24, 5, 3, TBmpSpec::Info, TBmpSpec::Plain)},
        {"rgb24_core", Spec(24, 3, 2, TBmpSpec::Core, TBmpSpec::Plain)},
        {"rgb24_v4", Spec(24, 3, 2, TBmpSpec::V4, TBmpSpec::Plain)},
        {"xrgb32", Spec(32, 4, 2, TBmpSpec::Info, TBmpSpec::Plain)},
        {"argb32_fields", Spec(32, 4, 2, TBmpSpec::Info, TBmpSpec::BitFields)},
        {"argb32_v5", Spec(32, 4, 2, TBmpSpec::V5, TBmpSpec::BitFields, true)},
    };
    for (const auto &seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.Name + ".bmp";
        const std::string bytes = EncodeBmp(seed.Spec);
        std::FILE *file = std::fopen(path.c_str(), "wb");
        bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file && std::fclose(file) != 0)
            written = false;
        if (!written) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
