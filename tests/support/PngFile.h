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

// The file's pixels with their alpha: colours as ReadPngFile gives them, and
// alpha from the alpha channel or the colour key (tRNS: 0 on the keyed
// colour, 255 elsewhere), 255 for a file with neither. HasAlpha, when
// given, tells whether the file has either; Bits16 whether it holds 16-bit
// samples. Empty (0 x 0) when the file does not decode.
TTestImage ReadPngFileWithAlpha(const std::string &path, bool *hasAlpha = nullptr, bool *bits16 = nullptr);
