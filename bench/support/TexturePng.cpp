// Writes a grainy test texture PNG to a per-process temporary file, so parallel benchmark runs
// on one machine never share a file.
#include "TexturePng.h"

#include <cstdint>
#include <unistd.h>
#include <vector>

#include "platform/ImageFile.h"

std::string WriteTexturePng(int Size)
{
    const int size = Size;
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28);
            unsigned char *p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t((x * 255 / size + grain) & 0xFF);
            p[1] = uint8_t((y * 255 / size + grain) & 0xFF);
            p[2] = uint8_t(((x + y) * 127 / size + grain) & 0xFF);
            p[3] = 255;
        }
    const std::string path =
        "/tmp/tessellon-paste-bench-" + std::to_string(getpid()) + "-" + std::to_string(size) + ".png";
    if (!SavePngRGBA(path.c_str(), size, size, rgba.data()))
        return std::string();
    return path;
}
