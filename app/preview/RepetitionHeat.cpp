// The repetition heat picture of a texture's scores.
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

TSeamHeatPicture MakeRepetitionHeatPicture(const TSeamScore &Score, uint32_t, uint32_t)
{
    // The heat is laid over the whole tile whatever its size, so the
    // texture's own size does not enter.
    return Score.HasRepetition ? MakeRepetitionHeatPicture(Score.Repetition) : TSeamHeatPicture{};
}
