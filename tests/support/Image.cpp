// The test image, its conversions, and image comparison.
#include "support/Image.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ImageFile.h"
#include "toolkit/Bitmap.h"

// Filling through SetRgb makes every pixel opaque from the start; the resized buffer alone would
// have alpha 0.
TTestImage::TTestImage(int width, int height, uint32_t fillRgb)
    : Width(width), Height(height), Rgba(static_cast<size_t>(width) * height * 4)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetRgb(x, y, fillRgb);
}

// Gives 0xRRGGBB and leaves alpha out, so comparisons built on it ignore alpha. The coordinates
// are not checked; callers keep them inside the image.
uint32_t TTestImage::Rgb(int x, int y) const
{
    const uint8_t *p = &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Bits above the low 24 are dropped and alpha becomes 255, whatever the pixel held before.
void TTestImage::SetRgb(int x, int y, uint32_t rgb)
{
    uint8_t *p = &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
}

// Expects tightly packed rows in the order the image keeps them, with red, green and blue first in
// each pixel. bytesPerPixel must be at least 3; a fourth byte is skipped, so source alpha is lost.
TTestImage ImageFromPixels(int width, int height, const uint8_t *pixels, int bytesPerPixel)
{
    TTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerPixel);
            image.SetRgb(x, y, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    return image;
}

TTestImage ImageFromColours(int width, int height, const std::function<uint32_t(int, int)> &colour)
{
    TTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRgb(x, y, colour(x, y));
    return image;
}

TTestImage ImageFromColours(int width, int height, const std::vector<uint32_t> &colours)
{
    // The list needs width x height entries, row after row. The mask removes an alpha byte, so
    // 0xAARRGGBB values work too.
    return ImageFromColours(width, height,
                            [&](int x, int y) { return colours[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; });
}

TTestImage BitmapImage(const TBitmap &bitmap)
{
    // TColor holds blue in its high byte.
    return ImageFromColours(bitmap.Width(), bitmap.Height(), [&](int x, int y) {
        // Swaps the outer bytes and keeps green in place: 0x102030 becomes 0x302010.
        const TColor c = bitmap.Canvas->Pixels[x][y];
        return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    });
}

bool WritePng(const std::string &path, const TTestImage &image)
{
    return SavePngRGBA(path.c_str(), image.Width, image.Height, image.Rgba.data());
}

// x and y name the lower left corner in GL window coordinates, while the returned image has its
// top row first. Alpha is copied from the framebuffer as it is, not set to 255.
TTestImage ReadFramebuffer(int x, int y, int width, int height)
{
    TTestImage bottomUp(width, height);
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    // The buffer has no gaps between rows. Under an alignment of 8, a row 3 pixels wide would take
    // 16 bytes instead of 12 and GL would write past the end. The previous setting is put back
    // afterwards, so the code being tested keeps its own.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.Rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    TTestImage image(width, height);
    const size_t row = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first: with height 2, output row 0 comes from source row 1.
    for (int r = 0; r < height; ++r)
        std::copy_n(&bottomUp.Rgba[(height - 1 - r) * row], row, &image.Rgba[r * row]);
    return image;
}

std::string TestOutputDir()
{
#ifdef TT_TEST_OUTPUT_DIR
    std::string dir = TT_TEST_OUTPUT_DIR;
#else
    std::string dir = "test-output";
#endif
    // An existing folder is fine; any other failure throws, since no error code is passed.
    std::filesystem::create_directories(dir);
    return dir;
}

// Compares sizes first, then pixels, and writes both images to the output folder only on failure.
// Files are named after the test's name, so reusing a name overwrites the earlier pair.
testing::AssertionResult ImagesMatch(const std::string &name, const TTestImage &expected,
                                     const TTestImage &actual, int tolerance)
{
    std::ostringstream why;
    if (expected.Width != actual.Width || expected.Height != actual.Height) {
        why << "size " << actual.Width << "x" << actual.Height << ", expected " << expected.Width << "x"
            << expected.Height;
    } else {
        int bad = 0;
        for (int y = 0; y < expected.Height; ++y)
            for (int x = 0; x < expected.Width; ++x) {
                const uint32_t e = expected.Rgb(x, y), a = actual.Rgb(x, y);
                // Goes through blue, green and red in turn. A difference equal to the tolerance
                // still passes: with 8, channel values 100 and 108 match, 100 and 109 do not.
                for (int shift = 0; shift <= 16; shift += 8) {
                    if (std::abs(int((e >> shift) & 255) - int((a >> shift) & 255)) > tolerance) {
                        // Only the first differing pixel, scanning from the top row, is described;
                        // the others are just counted.
                        if (bad == 0)
                            why << "first difference at (" << x << ", " << y << "): 0x" << std::hex << a
                                << ", expected 0x" << e << std::dec;
                        ++bad;
                        // Leaves the channel loop so a pixel counts once, even when several
                        // channels differ.
                        break;
                    }
                }
            }
        if (bad == 0)
            return testing::AssertionSuccess();
        why << "; " << bad << " pixels differ";
    }
    const std::string base = TestOutputDir() + "/" + name;
    // An image without pixels has nothing to encode, so its file is skipped.
    if (expected.Width > 0 && expected.Height > 0)
        WritePng(base + ".expected.png", expected);
    if (actual.Width > 0 && actual.Height > 0)
        WritePng(base + ".actual.png", actual);
    return testing::AssertionFailure() << name << ": " << why.str() << " (images: " << base
                                       << ".expected.png / .actual.png)";
}
