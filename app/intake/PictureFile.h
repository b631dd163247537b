#pragma once

#include <string>

#include "platform/ImageFile.h"

// Reads a picture file to be used as a texture, with the checks a paste
// makes: a size the decoders hold, powers of two, and, when maxTextureSize
// is not 0, at most GL's largest texture. False with the reason in the
// words a paste uses for the same fault.
bool ReadTexturePicture(const std::string &path, int maxTextureSize, TImageFilePixels &pixels,
                        std::string &reason);
