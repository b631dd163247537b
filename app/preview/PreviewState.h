// TPreviewState: everything a preview frame shows apart from the texture's pixels; equal states
// draw equal frames, which is how the window knows when nothing needs redrawing.
#pragma once

#include <cstdint>

// Which view the preview draws.
enum TTileMode : uint8_t {
    tmTile2D = 0,    // flat tiling at the texture's pixel size
    tmTileWall = 1,  // a wall seen in perspective
    tmTileFloor = 2, // a floor seen in perspective
};

// How a picture's alpha is shown. A picture without alpha looks the same in
// every mode.
enum TAlphaMode : uint8_t {
    amChecker = 0, // blended over a checker of two greys
    amCutout = 1,  // alpha of one half or more drawn as it is, the rest shows the checker
    amOpaque = 2,  // the colour as stored, alpha ignored
    amChannel = 3, // the alpha channel as grey
};

// How far the artist has moved the wall or floor camera from where the view
// puts it, as the camera's own motions: an orbit about the world's origin
// (radians, the turn about x first), then a move in the camera's own axes,
// then a move along its view direction.
struct TCameraOffset {
    float OrbitY = 0.0f;
    float OrbitX = 0.0f;
    float Right = 0.0f;
    float Up = 0.0f;
    float Forward = 0.0f;

    bool operator==(const TCameraOffset &) const = default;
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
    // Every tile shows the texture rolled by half its width and height, so
    // that its own edges meet in the middle of the tile.
    bool Offset = false;
    // Neighbouring tiles are mirror images of each other on both axes.
    bool Mirror = false;
    // Repetition along x and along y; off leaves one tile's width (height).
    bool TileAcross = true;
    bool TileDown = true;
    // Thin translucent lines on the tile borders.
    bool Borders = false;
    // The wrap edges' texels tinted by how far they exceed the texture's
    // own detail (needs the heat texture).
    bool Heat = false;
    // How the picture's alpha is shown.
    TAlphaMode Alpha = amChecker;
    // Exposure in stops: the colour is scaled by 2^Exposure and then clipped
    // to the display's range.
    float Exposure = 0.0f;
    // 2D: the grid moved by this many pixels, right and down.
    float PanX = 0.0f;
    float PanY = 0.0f;
    // Wall and floor: the camera's offset from the view's own.
    TCameraOffset Camera{};
    // The versions: the previous version shown in place of the current one,
    // or the difference of the two (at most one of them on).
    bool ShowPrevious = false;
    bool Difference = false;
    // Seen from a distance: each mip level tinted with its own colour (level
    // 0 as it is); the texture blended from randomly rotated and offset
    // copies on a hexagonal grid, as engines break up repetition; the
    // regions that make the repetition visible tinted.
    bool MipLevels = false;
    bool BreakUp = false;
    bool RepetitionHeat = false;
    // Largest anisotropy of the wall and floor views: 1, 2, 4, 8 or 16, or
    // 0 for the driver's largest. Never above the driver's largest.
    int32_t Anisotropy = 0;
    // The material's light: on, where it comes from (degrees; azimuth 0 from
    // +x, 90 from the picture's top; elevation above the surface), and
    // whether normal maps point green down (DirectX) rather than up.
    bool Lit = false;
    float LightAzimuth = 135.0f;
    float LightElevation = 35.0f;
    bool NormalGreenDown = false;
    // One map of the material shown alone and unlit (its kind: 0 albedo to
    // 4 occlusion), or -1 for the material.
    int8_t ShowMap = -1;

    bool operator==(const TPreviewState &) const = default;
};
