// Whether a picture's alpha channel does anything, for --check's alpha warning: an alpha channel
// that is opaque everywhere only costs memory and blending.
#pragma once

#include "image/PixelImage.h"

// Whether a picture's alpha channel does anything.
enum class TAlphaUse {
    Unknown, // not looked at (no pixels)
    None,    // no alpha channel
    Opaque,  // an alpha channel, every value fully opaque: it only costs memory
    Used,    // some pixel is not fully opaque
};

// What the alpha channel of a decoded picture holds, whatever its sample
// type: the decoders keep alpha as the file has it, and a colour key (PNG's
// tRNS) arrives as an alpha channel, so a key that no pixel matches reads
// as Opaque. The scan stops at the first pixel that is not fully opaque.
TAlphaUse AlphaUseOf(const TPixelImage &Picture);
