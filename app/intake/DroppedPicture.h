// Picture data dropped onto the window (an image dragged out of a browser)
// as a source of pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "app/intake/PictureFeed.h"

// Hands the dropped bytes to the feed; they are judged as a file's would be
// ("Invalid bitmap in the file"), and a refusal goes to a box.
void LoadDroppedPicture(CPictureFeed &Feed, std::vector<uint8_t> Bytes);
