// What the window's commands do to the preview state, as pure functions: each
// takes a state and returns the changed one, so that the menu, the keys, the
// wheel and the tests all go through the same rules.
#pragma once

#include "app/preview/PreviewState.h"

// The smallest scale anything reaches: one texel in eight pixels' width is
// as far out as a tile still shows how it repeats.
constexpr float SmallestScale = 0.125f;

// The one clamp of the scale: never below SmallestScale. A scale that is not
// a number comes back as SmallestScale too.
constexpr float ClampScale(float Scale) { return Scale >= SmallestScale ? Scale : SmallestScale; }

// The view, keeping everything else (scale, tiles, filtering, seam tools,
// pan and camera).
TPreviewState WithTileMode(TPreviewState State, TTileMode Mode);
// Twice the scale; no upper bound.
TPreviewState ScaledUp(TPreviewState State);
// Half the scale, clamped.
TPreviewState ScaledDown(TPreviewState State);
// One ring of tiles more or less; never fewer than none.
TPreviewState MoreTiles(TPreviewState State);
TPreviewState LessTiles(TPreviewState State);
// One of the state's on/off settings turned the other way:
// Toggled(State, &TPreviewState::Bilinear).
TPreviewState Toggled(TPreviewState State, bool TPreviewState::*Setting);
// The alpha display chosen; and the next one in the menu's order (over
// checker, cutout, ignore alpha, alpha only, then over checker again).
TPreviewState WithAlphaMode(TPreviewState State, TAlphaMode Mode);
TPreviewState NextAlphaMode(TPreviewState State);
// One stop brighter or darker. Kept within +-ExposureLimit stops.
constexpr float ExposureLimit = 24.0f;
TPreviewState ExposureUp(TPreviewState State);
TPreviewState ExposureDown(TPreviewState State);
// Show Previous or Difference turned the other way; turning one on turns
// the other off, as a frame shows one of them at most.
TPreviewState ToggledVersionView(TPreviewState State, bool TPreviewState::*Setting);
// Everything back to the start: view, scale, tiles, filtering, the seam
// tools, the alpha display (over checker), the exposure (0), the pan and the
// camera, and the light (azimuth 135, elevation 35); lighting on or off, the
// normal maps' convention and the map shown alone stay.
TPreviewState ResetPreview(TPreviewState State);
