// OpenEXR fixtures written through the library's RGBA interface.
#include "support/PictureWriters.h"

#include <ImfRgbaFile.h>
#include <exception>

// Copies packed rows of half-float bit patterns into the library's own RGBA pixels and writes them
// as one scan-line file, with an exception from the library turned into a false return.
bool WriteExr(const std::string &path, int width, int height, bool alpha, const std::vector<uint16_t> &halves)
{
    try {
        const size_t channels = alpha ? 4 : 3;
        std::vector<Imf::Rgba> pixels(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // setBits takes the 16-bit pattern as it is, without a numeric conversion: 0x3C00
            // becomes 1.0.
            pixels[i].r.setBits(halves[i * channels]);
            pixels[i].g.setBits(halves[i * channels + 1]);
            pixels[i].b.setBits(halves[i * channels + 2]);
            pixels[i].a = 1.0f;
            if (alpha)
                pixels[i].a.setBits(halves[i * channels + 3]);
        }
        Imf::RgbaOutputFile file(path.c_str(), width, height, alpha ? Imf::WRITE_RGBA : Imf::WRITE_RGB);
        // Strides count pixels, not bytes: 1 to the next pixel, width to the next row.
        file.setFrameBuffer(pixels.data(), 1, size_t(width));
        file.writePixels(height);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
