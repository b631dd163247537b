#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
