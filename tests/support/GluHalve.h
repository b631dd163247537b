// GLU's rule for one step down a mipmap chain, written out as the reference
// the tool's own halving (on the processor or in the context) answers to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The level below a Width x Height level of Bpp bytes a pixel (rows
// packed): each pixel the rounded mean of the 2 by 2 pixels above it, or,
// along a side of 1, the truncated mean of the 2.
inline std::vector<uint8_t> GluHalve(const std::vector<uint8_t> &level, int width, int height, int bpp)
{
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    const int dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * size_t(bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bpp; ++k) {
                auto at = [&](int sx, int sy) { return int(level[(size_t(sy) * size_t(width) + size_t(sx)) * bpp + k]); };
                const int x0 = x * (1 + dx), y0 = y * (1 + dy);
                const int n = (1 + dx) * (1 + dy);
                const int sum = at(x0, y0) + at(x0 + dx, y0) + at(x0, y0 + dy) + at(x0 + dx, y0 + dy);
                out[(size_t(y) * size_t(w) + size_t(x)) * bpp + k] = uint8_t(n == 4 ? (sum + 2) / 4 : sum / 4);
            }
    return out;
}
