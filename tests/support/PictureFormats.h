// One picture in every kind the tool reads (ImageMagick converts it from a
// PNG written by the platform's own writer), and what the toolkit's decoder
// makes of a picture's bytes: the reference the faster decoders answer to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "image/PixelImage.h"
#include "platform/Clipboard.h"
#include "support/Image.h"
#include "support/TempFolder.h"
#include "texture/BitmapPixels.h"
#include "toolkit/Bitmap.h"

struct TPictureFormat {
    const char *Name;
    const char *Convert; // imagemagick's options and output type
    const char *Suffix;
    bool FastDecoder;    // a kind CPngDecoder takes
    bool Streamed;       // a kind CPngRowStream takes
};

inline void PrintTo(const TPictureFormat &format, std::ostream *os) { *os << format.Name; }

inline const std::vector<TPictureFormat> &PictureFormats()
{
    static const std::vector<TPictureFormat> formats = {
        {"RgbPng", "-alpha off PNG24:", "png", true, true},
        {"RgbaPng", "PNG32:", "png", true, true},
        {"PalettePng", "-alpha off -colors 60 PNG8:", "png", true, false},
        {"PalettePngWithTransparency", "PNG8:", "png", true, false},
        {"Rgb16Png", "-alpha off -blur 0x3 -depth 16 PNG48:", "png", true, false},
        {"Rgba16Png", "-blur 0x3 -depth 16 PNG64:", "png", true, false},
        {"GreyPng", "-alpha off -colorspace Gray -depth 8 -define png:color-type=0 PNG:", "png", true, false},
        {"GreyAlphaPng", "-colorspace Gray -define png:color-type=4 PNG:", "png", true, false},
        {"InterlacedPng", "-interlace PNG PNG32:", "png", true, false},
        {"Interlaced16Png", "-interlace PNG -depth 16 PNG64:", "png", true, false},
        {"Interlaced16RgbPng", "-alpha off -interlace PNG -depth 16 PNG48:", "png", true, false},
        {"Bmp", "-alpha off BMP3:", "bmp", false, false},
        {"Jpeg", "-alpha off -quality 90 JPEG:", "jpg", false, false},
    };
    return formats;
}

inline const TPictureFormat &PictureFormat(const std::string &name)
{
    for (const TPictureFormat &format : PictureFormats())
        if (name == format.Name)
            return format;
    ADD_FAILURE() << "no picture format " << name;
    return PictureFormats().front();
}

namespace picture_formats {

inline const TTempFolder &Folder()
{
    static const TTempFolder folder;
    return folder;
}

} // namespace picture_formats

// A 64 by 32 picture with every channel varying, alpha too (some pixels
// fully transparent, some half), written by the platform's PNG writer once
// a process; its path.
inline std::string SourcePng()
{
    static const std::string path = [] {
        const int width = 64, height = 32;
        TTestImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t *p = &image.Rgba[(size_t(y) * width + size_t(x)) * 4];
                p[0] = uint8_t(x * 4);
                p[1] = uint8_t(y * 8);
                p[2] = uint8_t((x * y) & 0xFF);
                p[3] = uint8_t(x < 8 ? 0 : x < 16 ? 128 : 255);
            }
        const std::string file = picture_formats::Folder() / "source.png";
        EXPECT_TRUE(WritePng(file, image));
        return file;
    }();
    return path;
}

// SourcePng() in the format, converted once a process; the file's bytes.
inline std::vector<uint8_t> PictureBytes(const TPictureFormat &format)
{
    static std::map<std::string, std::string> converted;
    std::string &file = converted[format.Name];
    if (file.empty()) {
        file = picture_formats::Folder() / (std::string(format.Name) + "." + format.Suffix);
        EXPECT_EQ(std::system(("convert " + SourcePng() + " " + format.Convert + file).c_str()), 0)
            << "imagemagick's convert";
    }
    return ReadFileBytes(file);
}

// What the toolkit's decoder makes of the bytes, read the way textures are
// read from a bitmap: opaque RGB rows.
inline TTestImage ToolkitPixels(const std::vector<uint8_t> &bytes)
{
    TBitmap bitmap;
    int width = 0, height = 0;
    EXPECT_EQ(DecodeImageData(bytes.data(), bytes.size(), bitmap, width, height), crOk);
    TPixelImage pixels;
    EXPECT_TRUE(pixels.Allocate(uint32_t(width), uint32_t(height), false));
    EXPECT_TRUE(ReadBitmapPixels(bitmap, -1, pixels));
    return ImageFromPixels(width, height, pixels.Data(), 3);
}
