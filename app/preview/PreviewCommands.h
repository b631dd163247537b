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
// Show Previous or Difference turned the other way; turning one on turns
// the other off, as a frame shows one of them at most.
TPreviewState ToggledVersionView(TPreviewState State, bool TPreviewState::*Setting);
// Everything back to the start: view, scale, tiles, filtering, the seam
// tools, the pan and the camera.
TPreviewState ResetPreview(TPreviewState State);
