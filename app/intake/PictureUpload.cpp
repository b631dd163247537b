// The band upload: room for the new texture, bands as they arrive, the swap.
#include "app/intake/PictureUpload.h"

#include "texture/Texture.h"

void CPictureUpload::Prepare(TIntakeRequest &Request)
{
    // Making room for a large texture holds the thread for a moment: better
    // before the picture is announced than between its bands.
    Request.Sized = [this, sized = std::move(Request.Sized)](int width, int height) {
        if (MakeCurrent())
            Builder.Begin(uint32_t(width), uint32_t(height), false);
        if (sized)
            sized(width, height);
    };
    Request.Band = [this](TIntakeBand &band) {
        if (!MakeCurrent())
            return;
        if (band.First && !Builder.Begin(band.Width, band.Height, band.HasAlpha))
            return;
        for (const TIntakeBand::TLevelRows &rows : band.Levels)
            Builder.PutRows(rows.Level, rows.FirstRow, rows.Rows, rows.Pixels.data());
    };
}

bool CPictureUpload::Show(TIntakeResult &Result, CTexture &Target)
{
    if (!MakeCurrent())
        return false;
    if (!Result.Banded) {
        const bool uploaded = Target.UploadImage(std::move(Result.Image));
        Result.Image.Clear();
        return uploaded;
    }
    return Builder.GetWidth() == uint32_t(Result.Width) && Builder.GetHeight() == uint32_t(Result.Height) &&
           Builder.Commit(Target, Result.Thumbnail);
}

void CPictureUpload::Abort()
{
    if (Builder.Begun() && MakeCurrent())
        Builder.Abort();
}
