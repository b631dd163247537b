#pragma once

// Plain RGBA image files, for tests and tools that need to look at pixels.
// Rows are top row first, 4 bytes per pixel (red, green, blue, alpha).
bool SavePngRGBA(const char *path, int width, int height, const unsigned char *rgba);
