#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Plain RGBA image files, for tests and tools that need to look at pixels.
// Rows are top row first, 4 bytes per pixel (red, green, blue, alpha).
bool SavePngRGBA(const char *path, int width, int height, const unsigned char *rgba);

enum TImageFileRead {
    ifrOk,
    ifrCannotOpen, // the file cannot be opened or read; Reason says why
    ifrInvalid,    // no picture type the toolkit knows, or it does not decode
    ifrTooLarge,   // more than maxBytes at 4 bytes a pixel
};

// Decodes a picture file of any type the toolkit reads (PNG, JPEG, BMP,
// ...) to opaque RGB, 3 bytes a pixel, rows top first and packed: the
// layout textures upload. Needs no display and no application object.
// Width and height are set whenever the file's header tells them, also for
// ifrTooLarge, which is decided from the header before any pixel is read.
struct TImageFilePixels {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    std::string Reason;
};
TImageFileRead ReadImageFileRGB(const char *path, uint64_t maxBytes, TImageFilePixels &pixels);
