// PNG files decoded by libspng on its own, as a reference outside the
// program's decoders: no code of ours between the file and the pixels but
// the rounding to 8 bits.
#pragma once

#include <string>

#include "support/Image.h"

// The file's pixels as the window shows them, opaque: every channel at its
// full depth, rounded to the nearest of 8 bits (x / 257 for 16 bits), and
// the colour of every pixel kept whatever its alpha or a colour key (tRNS)
// say. Empty (0 x 0) when the file does not decode.
TTestImage ReadPngFile(const std::string &path);
