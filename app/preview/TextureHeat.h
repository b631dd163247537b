// A heat overlay (seam or repetition) of whichever texture is shown, kept in step with it.
#pragma once

#include <cstdint>

#include "app/preview/SeamHeat.h"
#include "image/SeamScore.h"
#include "texture/Texture.h"

// The heat texture follows the texture: it is made at the first frame with
// the heat on after a new texture, from the scores measured with that
// texture, and not again until the texture changes. Made lazily, so that
// pictures nobody looks at the heat of cost no upload.
class CTextureHeat {
public:
    // Which heat of the scores is drawn; an empty picture leaves no texture.
    using TMaker = TSeamHeatPicture (*)(const TSeamScore &Score, uint32_t TextureWidth, uint32_t TextureHeight);

    explicit CTextureHeat(TMaker Maker = MakeSeamHeatPicture) : Maker(Maker) {}

    // Brings the heat texture up to date with Texture when HeatOn; Score is
    // the texture's scores, null when it has none (the placeholder), which
    // leaves no heat texture. Needs Texture's context to be current.
    void Update(bool HeatOn, const CTexture &Texture, const TSeamScore *Score);
    // The GL name of the heat texture; 0 when there is none.
    uint32_t GetId() const { return Heat.GetId(); }
    // Deletes the heat texture, in its context.
    void Release() { Heat.Release(); }

private:
    TMaker Maker;
    CSeamHeatTexture Heat;
    // The revision of the texture the heat was last made for.
    uint64_t Revision = 0;
};
