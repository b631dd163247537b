// The repetition heat picture and its texture, following the texture shown.
#include "app/preview/RepetitionHeat.h"

TSeamHeatPicture MakeRepetitionHeatPicture(const TRepetition &Repetition)
{
    TSeamHeatPicture picture;
    if (Repetition.Heat.empty())
        return picture;
    picture.Width = Repetition.Width;
    picture.Height = Repetition.Height;
    picture.Alpha = Repetition.Heat;
    return picture;
}

void CRepetitionHeat::Update(bool HeatOn, const CTexture &Texture, const TSeamScore *Score)
{
    if (!HeatOn || Revision == Texture.GetRevision())
        return;
    Revision = Texture.GetRevision();
    if (Score && Score->HasRepetition)
        Heat.Upload(MakeRepetitionHeatPicture(Score->Repetition));
    else
        Heat.Release();
}
