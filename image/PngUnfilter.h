// Undoing PNG row filters and dropping alpha, the per-row work shared by the PNG decoders.
#pragma once

#include <cstddef>
#include <cstdint>

// Undoes a PNG row filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth) on one
// row of Bytes bytes with Bpp bytes a pixel (1 to 8). Filtered is the row as
// inflated (without its filter byte), Previous the row above already
// unfiltered (nullptr for the first row), Out where the row goes; Out may be
// Filtered itself. False for an unknown filter.
bool UnfilterPngRow(int Filter, const uint8_t *Filtered, const uint8_t *Previous, uint8_t *Out, size_t Bytes,
                    size_t Bpp);

// Undoes the filters of Rows rows in a run: each filtered row its filter
// byte, then Bytes bytes, FilteredStride apart from the first at Filtered;
// the rows made go OutStride apart from Out (in place when Out is Filtered
// + 1 and the strides agree). Previous is the row above the first (nullptr
// for an image's first row). Two Paeth rows one after the other go about
// twice as fast as row by row. False at the first unknown filter, the rows
// before it made.
bool UnfilterPngRows(const uint8_t *Filtered, size_t FilteredStride, const uint8_t *Previous, uint8_t *Out,
                     size_t OutStride, size_t Rows, size_t Bytes, size_t Bpp);

// Drops the alpha of Pixels RGBA pixels: RGB, 3 bytes a pixel, packed.
// Rgb may be Rgba itself.
void RGBAToRGB(const uint8_t *Rgba, uint8_t *Rgb, size_t Pixels);
