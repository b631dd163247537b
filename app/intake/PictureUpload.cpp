// The band upload: room for the new texture, bands as they arrive, the swap.
#include "app/intake/PictureUpload.h"

#include "image/LinearLight.h"
#include "texture/CompressedUpload.h"
#include "texture/StoredLevels.h"
#include "texture/Texture.h"

// Builds a picture's texture in Builder and moves it to the target only at the end. Begin makes
// room from the size alone, and the first band begins again with its own size and format. Show
// then commits the bands, or uploads a whole image directly.
void CPictureUpload::Begin(int Width, int Height, bool Colour)
{
    Builder.Begin(uint32_t(Width), uint32_t(Height), Rgb8, Colour && SrgbFiltering());
}

bool PutBandInto(CTextureBuilder &Builder, TCutoutLevels &Cutout, const TIntakeBand &Band)
{
    if (Band.First && !Builder.Begin(Band.Width, Band.Height, Band.Format, Band.Srgb))
        return false;
    // A first band's thresholds count even when empty, so an earlier picture's do not linger; a
    // later band without any leaves them standing.
    if (Band.First || Band.Cutout.Count > 0)
        Cutout = Band.Cutout;
    for (const TIntakeBand::TLevelRows &rows : Band.Levels)
        Builder.PutRows(rows.Level, rows.FirstRow, rows.Rows, rows.Pixels.data());
    return true;
}

void CPictureUpload::PutBand(const TIntakeBand &Band) { PutBandInto(Builder, Cutout, Band); }

bool CPictureUpload::Show(TIntakeResult &Result, CTexture &Target)
{
    if (!Result.Banded) {
        const bool uploaded = Target.UploadImage(std::move(Result.Image));
        if (uploaded)
            PutStoredLevels(Target, Result.FileLevels, Result.Blocks.get());
        // Cleared after a failed upload too, so the same Result cannot be shown again.
        Result.Image.Clear();
        return uploaded;
    }
    // Commit runs only when both sizes match: 512 x 512 built for a 512 x 256 result returns false
    // before Target is touched.
    if (Builder.GetWidth() != uint32_t(Result.Width) || Builder.GetHeight() != uint32_t(Result.Height) ||
        !Builder.Commit(Target, Result.Thumbnail))
        return false;
    Target.SetCutoutLevels(Cutout);
    // A block-compressed file's own blocks over the decoded bands, where
    // the driver takes them.
    if (Result.Blocks)
        UploadStoredBlocks(Target, *Result.Blocks);
    return true;
}

void CPictureUpload::Abort()
{
    if (Builder.Begun())
        Builder.Abort();
}
