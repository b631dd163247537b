// Keeping a heat overlay in step with the texture shown.

#include "app/preview/TextureHeat.h"

void CTextureHeat::Update(bool HeatOn, const CTexture &Texture, const TSeamScore *Score)
{
    if (!HeatOn || Revision == Texture.GetRevision())
        return;
    Revision = Texture.GetRevision();
    if (Score)
        Heat.Upload(Maker(*Score, Texture.GetWidth(), Texture.GetHeight()));
    else
        Heat.Release();
}
