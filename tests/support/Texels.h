// Texel patterns the rendering tests draw and look for in their frames.
#pragma once

#include <cstdint>

// 64 by 32 texels in 8 by 8 blocks of distinct colours (0xRRGGBB), none
// black; each block stays one colour down to the 8 by 4 mipmap level.
inline uint32_t BlockTexel(int u, int v)
{
    const int bx = u / 8, by = v / 8;
    return (uint32_t(bx * 32 + 16) << 16) | (uint32_t(by * 64 + 32) << 8) | (((bx + by) & 1) ? 0xC0u : 0x40u);
}
