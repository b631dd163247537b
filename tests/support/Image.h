// Images in tests: a plain RGBA image, its making from the pixels of the
// tool's own kinds and from files, and comparisons that leave PNGs behind.
#pragma once

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TBitmap;

// An RGBA image for pixel comparisons, top row first.
struct TTestImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;

    TTestImage() = default;
    TTestImage(int width, int height, uint32_t fillRgb = 0);

    // Colours are 0xRRGGBB; alpha is ignored by comparisons.
    uint32_t Rgb(int x, int y) const;
    void SetRgb(int x, int y, uint32_t rgb);
};

// Packed rows, top row first, of BytesPerPixel bytes a pixel: 3 for red,
// green and blue, 4 with alpha after them (left out).
TTestImage ImageFromPixels(int width, int height, const uint8_t *pixels, int bytesPerPixel);

// Pixel (x, y) is Colour(x, y), 0xRRGGBB.
TTestImage ImageFromColours(int width, int height, const std::function<uint32_t(int, int)> &colour);
// Colours 0xRRGGBB (any higher byte ignored), top row first.
TTestImage ImageFromColours(int width, int height, const std::vector<uint32_t> &colours);

// A toolkit bitmap's pixels as its canvas reads them.
TTestImage BitmapImage(const TBitmap &bitmap);

// Writes the image as a PNG with the platform's own writer, alpha as held
// (SetRgb makes a pixel opaque); false when it cannot be written.
bool WritePng(const std::string &path, const TTestImage &image);

// Reads the current read buffer of the current GL context; (x, y) is the
// bottom-left corner in GL window coordinates. Returns rows top row first.
TTestImage ReadFramebuffer(int x, int y, int width, int height);

// Compares the RGB channels within `tolerance` per channel. On a mismatch it
// writes <name>.expected.png and <name>.actual.png into the test output folder
// and names them in the failure message.
testing::AssertionResult ImagesMatch(const std::string &name, const TTestImage &expected,
                                     const TTestImage &actual, int tolerance = 0);

// Folder for files that tests write (created on demand).
std::string TestOutputDir();
