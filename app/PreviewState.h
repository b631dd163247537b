#pragma once

#include <cstdint>

// Which view the preview draws.
enum TTileMode : uint8_t {
    tmTile2D = 0,    // flat tiling at the texture's pixel size
    tmTileWall = 1,  // a wall seen in perspective
    tmTileFloor = 2, // a floor seen in perspective
};

// Everything a preview frame shows apart from the texture's pixels and the
// size of the area drawn into. Two equal states draw the same frame, which
// is how the window knows that nothing needs drawing: a new setting that
// changes the picture belongs here, defaulted, so that the comparison sees it.
struct TPreviewState {
    TTileMode TileMode = tmTile2D;
    // Size factor of one tile: 1 shows one texel per pixel in 2D.
    float Scale = 1.0f;
    // Rings of tiles around the base grid; never negative.
    int32_t ExtraTiles = 0;
    // Linear (with trilinear minification) instead of nearest filtering.
    bool Bilinear = false;

    bool operator==(const TPreviewState &) const = default;
};
