// The repetition heat overlay: the regions of a texture that make its repetition visible from a
// distance, as an alpha texture over the tiles, kept in step with the texture shown.
#pragma once

#include <cstdint>

#include "app/preview/SeamHeat.h"
#include "image/SeamScore.h"
#include "texture/Texture.h"

// The colour the regions that stand out are tinted with, as opaque as the
// heat says: a blue apart from the seam heat's red.
constexpr float RepetitionHeatRed = 0.0f, RepetitionHeatGreen = 0.5f, RepetitionHeatBlue = 1.0f;

// The heat picture of a repetition score: its reduced level's heat, laid
// over the whole tile (empty when the score has none).
TSeamHeatPicture MakeRepetitionHeatPicture(const TRepetition &Repetition);

// Made at the first frame with the heat on after a new texture, from the
// score measured with it, and not again until the texture changes.
class CRepetitionHeat {
public:
    // Score null (or without a repetition score) leaves no heat texture.
    // Needs Texture's context current.
    void Update(bool HeatOn, const CTexture &Texture, const TSeamScore *Score);
    uint32_t GetId() const { return Heat.GetId(); }
    void Release() { Heat.Release(); }

private:
    CSeamHeatTexture Heat;
    uint64_t Revision = 0;
};
