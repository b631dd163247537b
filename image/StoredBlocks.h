// TStoredBlocks: the block-compressed levels of a GPU texture file as the file stores them, for a
// driver that samples them as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "image/BlockDecode.h"

// Every level of a Width x Height texture, level 0 first down to 1 x 1,
// each BlockLevelBytes(Format, ...) of blocks in the file's order (rows of
// blocks top first), inflated when the file supercompresses them.
struct TStoredBlocks {
    TBlockFormat Format = bfBc1;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<std::vector<uint8_t>> Levels;
};
