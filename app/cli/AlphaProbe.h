// Whether a picture file's alpha channel does anything, for --check's alpha warning: the window
// shows pictures opaque, so its decoders drop alpha before anyone could look.
#pragma once

#include <string>

// Whether a picture's alpha channel does anything.
enum class TAlphaUse {
    Unknown, // not looked at (a type whose alpha is not read here, or no pixels)
    None,    // no alpha channel
    Opaque,  // an alpha channel, every value fully opaque: it only costs memory
    Used,    // some pixel is not fully opaque
};

// What the alpha channel of the picture file at Path holds. PNGs are read
// with libspng: no alpha channel (and no transparent colour key) is None;
// otherwise the alpha is decoded row by row until a value below 255 shows
// (Used) or none does (Opaque). Other types, and a file that does not
// read, are Unknown.
TAlphaUse ProbeAlpha(const std::string &Path);
