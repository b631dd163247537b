// Nearest-pixel thumbnail sampling, of a whole image or gathered band by band as rows arrive.
#include "texture/Thumbnail.h"

#include "toolkit/Bitmap.h"
#include "image/PixelImage.h"

// Whole-image and banded sampling take thumbnail pixel (x, y) from image pixel (x * Width / 64, y
// * Height / 64), rounded down, and reduce it with PixelsTo8, which is why both give the same
// picture. Here a Bpp of 4 selects Rgba8 and any other value Rgb8.
TBitmap *MakeThumbnail(uint32_t Width, uint32_t Height, size_t Bpp, const uint8_t *Pixels)
{
    return MakeThumbnail(Width, Height, Bpp == 4 ? Rgba8 : Rgb8, Pixels);
}

TBitmap *MakeThumbnail(uint32_t Width, uint32_t Height, TPixelFormat Format, const uint8_t *Pixels)
{
    const size_t Bpp = Format.BytesPerPixel();
    auto *thumbnail = new TBitmap;
    thumbnail->SetWidth(int(ThumbnailSize));
    thumbnail->SetHeight(int(ThumbnailSize));
    for (uint32_t y = 0; y < ThumbnailSize; ++y) {
        // The product is formed in 64 bits so a tall image cannot wrap it. With Height 100, y 63
        // reads row 98; with Height 16, rows 0 to 3 all read row 0.
        const uint64_t sy = uint64_t(y) * Height / ThumbnailSize;
        for (uint32_t x = 0; x < ThumbnailSize; ++x) {
            const uint64_t sx = uint64_t(x) * Width / ThumbnailSize;
            uint8_t p[4];
            PixelsTo8(Pixels + (sy * Width + sx) * Bpp, Format, 1, p);
            thumbnail->Canvas->Pixels[int(x)][int(y)] = RGB(p[0], p[1], p[2]);
        }
    }
    return thumbnail;
}

void SampleThumbnailRows(const uint8_t *Band, uint32_t FirstRow, uint32_t Rows, uint32_t Width, uint32_t Height,
                         TPixelFormat Format, TPixelImage &Samples)
{
    const size_t Bpp = Format.BytesPerPixel();
    if (Samples.Empty() && !Samples.Allocate(ThumbnailSize, ThumbnailSize, false))
        return;
    for (uint32_t y = 0; y < ThumbnailSize; ++y) {
        const uint64_t sy = uint64_t(y) * Height / ThumbnailSize;
        // Rows belonging to other bands are left untouched in Samples. With Height 128, a band of
        // rows 10 to 19 fills thumbnail rows 5 to 9.
        if (sy < FirstRow || sy >= uint64_t(FirstRow) + Rows)
            continue;
        const uint8_t *row = Band + (sy - FirstRow) * Width * Bpp;
        uint8_t *out = Samples.Row(y);
        for (uint32_t x = 0; x < ThumbnailSize; ++x) {
            uint8_t p[4];
            // Dividing before multiplying by Bpp keeps the offset on a pixel boundary.
            PixelsTo8(row + uint64_t(x) * Width / ThumbnailSize * Bpp, Format, 1, p);
            out[x * 3] = p[0];
            out[x * 3 + 1] = p[1];
            out[x * 3 + 2] = p[2];
        }
    }
}
