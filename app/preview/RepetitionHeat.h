// The repetition heat picture: the regions of a texture that make its repetition visible from a
// distance, as alpha over the whole tile.
#pragma once

#include <cstdint>

#include "app/preview/SeamHeat.h"
#include "image/SeamScore.h"

// The colour the regions that stand out are tinted with, as opaque as the
// heat says: a blue apart from the seam heat's red.
constexpr float RepetitionHeatRed = 0.0f, RepetitionHeatGreen = 0.5f, RepetitionHeatBlue = 1.0f;

// The heat picture of a repetition score: its reduced level's heat, laid
// over the whole tile (empty when the score has none).
TSeamHeatPicture MakeRepetitionHeatPicture(const TRepetition &Repetition);

// The same for a texture's scores, in the shape a CTextureHeat takes; empty
// when they hold no repetition score.
TSeamHeatPicture MakeRepetitionHeatPicture(const TSeamScore &Score, uint32_t TextureWidth, uint32_t TextureHeight);
