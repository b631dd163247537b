// The seam heat overlay: an alpha picture tinting the wrap-edge texels by how far they exceed the
// texture's own detail, and the GL texture that carries it over the tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "image/SeamScore.h"

// The seam heat picture of a texture: one alpha value a texel, zero inside
// and, along the wrap edges (first and last column, first and last row), how
// far the difference across the edge exceeds the texture's own typical
// difference. Laid over the texture with the same coordinates it tints
// exactly the texels that make a seam. A texture larger than MaxSide on an
// axis gets a picture MaxSide wide (high) on it, each of its texels
// standing for a band of the texture, which keeps the overlay small.
struct TSeamHeatPicture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Alpha; // Height rows of Width values, top row first

    static constexpr uint32_t MaxSide = 4096;
};

TSeamHeatPicture MakeSeamHeatPicture(const TSeamScore &Score, uint32_t TextureWidth, uint32_t TextureHeight);

// The heat picture as a GL alpha texture in the current context.
class CSeamHeatTexture {
public:
    CSeamHeatTexture() = default;
    CSeamHeatTexture(const CSeamHeatTexture &) = delete;
    CSeamHeatTexture &operator=(const CSeamHeatTexture &) = delete;

    // Replaces the texture with this picture; an empty picture just
    // releases it. Needs the GL entry points.
    void Upload(const TSeamHeatPicture &Picture);
    void Release();
    uint32_t GetId() const { return Id; }

private:
    uint32_t Id = 0;
};
