// Writing RGBA PNG files through the toolkit's writer, without a display or an application
// object.
#pragma once

// Writing pictures to files: the frames --render draws, and the pixels
// tests and tools need to look at. Reading pictures goes through the
// intake's rules (app/intake) and, for the toolkit's types, ImageReader.

// Plain RGBA image files. Rows are top row first, 4 bytes per pixel (red,
// green, blue, alpha).
bool SavePngRGBA(const char *path, int width, int height, const unsigned char *rgba);
