// GL textures: uploads of every shape, the mipmap builders against GLU's
// chain, pictures built band by band, thumbnails, and refusals that change
// nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/window/Main.h"
#include "gl/EntryPoints.h"
#include "toolkit/Bitmap.h"
#include "toolkit/BitmapSeam.h"
#include "toolkit/ImageList.h"
#include "support/GLContextTest.h"
#include "support/GluHalve.h"
#include "support/Image.h"
#include "support/Noise.h"
#include "support/TexturePixels.h"
#include "image/MipmapBands.h"
#include "image/PixelImage.h"
#include "texture/Texture.h"
#include "texture/TextureBuilder.h"
#include "texture/Thumbnail.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Counts the calls made through the entry-point pointers while it lives,
// passing each on to the real function.
class TGLCallCounter {
public:
    // The real pointers must be saved before they are replaced, or CountGen and the others would
    // call themselves. For the same reason only one counter may live at a time: a second would
    // save the counting functions as the real ones and recurse without end. The counts restart at
    // 0, and direct calls such as glGenTextures are not seen.
    TGLCallCounter()
    {
        RealGen = pglGenTextures;
        RealBind = pglBindTexture;
        RealDelete = pglDeleteTextures;
        Gen = Bind = Delete = 0;
        pglGenTextures = CountGen;
        pglBindTexture = CountBind;
        pglDeleteTextures = CountDelete;
    }
    // Any texture that outlives the counter is then deleted through the real pointer, uncounted.
    ~TGLCallCounter()
    {
        pglGenTextures = RealGen;
        pglBindTexture = RealBind;
        pglDeleteTextures = RealDelete;
    }
    // The destructor of a copy would put the real pointers back while the first counter was still
    // in use.
    TGLCallCounter(const TGLCallCounter &) = delete;
    TGLCallCounter &operator=(const TGLCallCounter &) = delete;

    // Zero means that no GL texture name was made, bound or deleted through the pointers; other GL
    // calls don't show here.
    int Calls() const { return Gen + Bind + Delete; }

    // Static because GL entry points are plain function pointers, with no object passed along to
    // hold the counts.
    static inline int Gen = 0, Bind = 0, Delete = 0;

private:
    // GLAPIENTRY gives the function the calling convention the pointer expects. What is counted is
    // the call, not the number of names: n = 5 still adds one.
    static void GLAPIENTRY CountGen(GLsizei n, GLuint *names)
    {
        ++Gen;
        RealGen(n, names);
    }
    static void GLAPIENTRY CountBind(GLenum target, GLuint name)
    {
        ++Bind;
        RealBind(target, name);
    }
    static void GLAPIENTRY CountDelete(GLsizei n, const GLuint *names)
    {
        ++Delete;
        RealDelete(n, names);
    }
    static inline decltype(pglGenTextures) RealGen = nullptr;
    static inline decltype(pglBindTexture) RealBind = nullptr;
    static inline decltype(pglDeleteTextures) RealDelete = nullptr;
};

class TextureTest : public GLContextTest {};

// The alpha channel as a grey image.
TTestImage AlphaImage(int width, int height, const Bytes &rgba)
{
    TTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha is the fourth byte of each RGBA pixel. Copied to all three channels, 0 shows
            // as black, 255 as white and 128 as 0x808080.
            const uint32_t a = rgba[(size_t(y) * width + x) * 4 + 3];
            image.SetRgb(x, y, a << 16 | a << 8 | a);
        }
    return image;
}

std::unique_ptr<TBitmap> BitmapFromImage(const TTestImage &image)
{
    auto bitmap = std::make_unique<TBitmap>();
    // The image holds 4 bytes a pixel with no padding, so each row starts Width * 4 bytes after
    // the one before.
    bitmap->LoadFromRows(image.Width, image.Height, image.Rgba.data(), std::ptrdiff_t(image.Width) * 4,
                         TPixelOrder::RGBA);
    return bitmap;
}

// Everything a failed upload must leave as it was.
struct TTextureState {
    uint32_t Id, Width, Height;
    bool HasAlpha;
    // The address shows whether the thumbnail was replaced, and the copy of its pixels below
    // whether it was drawn over in place. This pointer must not be followed after an upload that
    // may have replaced the bitmap.
    const TBitmap *Thumbnail;
    TTestImage ThumbnailPixels;
    Bytes Level0;

    // Members are initialised in the order they are declared, and two depend on it:
    // ThumbnailPixels reads Thumbnail, and Level0 reads Id and HasAlpha. Moving either above what
    // it reads would use values not yet set. A texture without an id has no level to read and gets
    // an empty array.
    explicit TTextureState(const CTexture &t)
        : Id(t.GetId()), Width(t.GetWidth()), Height(t.GetHeight()), HasAlpha(t.GetHasAlpha()),
          Thumbnail(t.GetThumbnail()), ThumbnailPixels(Thumbnail ? BitmapImage(*Thumbnail) : TTestImage()),
          Level0(Id ? ReadTextureLevel(Id, 0, HasAlpha) : Bytes())
    {
    }
};

// Differences are reported without stopping the test, so one failing case in a table still lets
// the others run. Pixels are compared only where there is a thumbnail or an id to read them from.
void ExpectUnchanged(const TTextureState &before, const CTexture &t)
{
    EXPECT_EQ(t.GetId(), before.Id);
    EXPECT_EQ(t.GetWidth(), before.Width);
    EXPECT_EQ(t.GetHeight(), before.Height);
    EXPECT_EQ(t.GetHasAlpha(), before.HasAlpha);
    EXPECT_EQ(t.GetThumbnail(), before.Thumbnail);
    if (t.GetThumbnail()) {
        EXPECT_TRUE(ImagesMatch("unchanged_thumbnail", before.ThumbnailPixels, BitmapImage(*t.GetThumbnail())));
    }
    if (t.GetId()) {
        EXPECT_EQ(ReadTextureLevel(t.GetId(), 0, t.GetHasAlpha()), before.Level0);
    }
}

TEST_F(TextureTest, NewTextureIsEmptyAndTheNamingConstructorCopiesTheName)
{
    const CTexture plain;
    EXPECT_EQ(plain.GetId(), 0u);
    EXPECT_EQ(plain.GetWidth(), 0u);
    EXPECT_EQ(plain.GetHeight(), 0u);
    EXPECT_FALSE(plain.GetHasAlpha());
    EXPECT_EQ(plain.GetThumbnail(), nullptr);
    EXPECT_EQ(plain.GetName().Length(), 0u);

    TString<char> name("brick");
    const CTexture named(name);
    // Changing the argument after construction shows that the texture kept its own text and
    // doesn't follow the caller's string.
    name += "s";
    EXPECT_TRUE(named.GetName() == TString<char>("brick"));
    EXPECT_EQ(named.GetId(), 0u);
}

// Level 0 holds exactly the array given, for every pixel size and for the
// narrow RGB widths whose rows are not a multiple of 4 bytes; the unpack
// alignment is left as it was found.
TEST_F(TextureTest, UploadPixelsStoresTheArrayExactly)
{
    // The sizes that are not powers of two, 3 by 5 and 5 by 3, go without mipmaps, because the
    // mipmap builder would rescale them and level 0 would no longer equal the array.
    const struct {
        const char *Name;
        uint32_t Width, Height;
        bool Alpha, Mipmaps;
    } cases[] = {
        {"rgb_8x4", 8, 4, false, true},     {"rgba_8x4", 8, 4, true, true},    {"rgb_1x8", 1, 8, false, true},
        {"rgb_2x8", 2, 8, false, true},     {"rgb_1x1", 1, 1, false, true},    {"rgb_2x2", 2, 2, false, false},
        {"rgb_1x16_plain", 1, 16, false, false}, {"rgba_3x5_plain", 3, 5, true, false},
        {"rgb_5x3_plain", 5, 3, false, false},
    };
    // The arrays are packed, while GL rounds each row up to the alignment: a 5-pixel RGB row of 15
    // bytes would be read as 16 under either value, and a 1-pixel row of 3 bytes as 4 or 8. The
    // pixels come out right only if the upload sets an alignment of its own, and the check below
    // requires the caller's value back.
    for (GLint alignment : {4, 8}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
            TScopedTexture texture;
            const Bytes pixels = NoiseBytes(size_t(c.Width) * c.Height * (c.Alpha ? 4 : 3), c.Width * 31 + c.Height);
            texture.UploadPixels(c.Width, c.Height, c.Alpha, c.Mipmaps, pixels.data());

            ASSERT_NE(texture.GetId(), 0u);
            EXPECT_EQ(texture.GetWidth(), c.Width);
            EXPECT_EQ(texture.GetHeight(), c.Height);
            EXPECT_EQ(texture.GetHasAlpha(), c.Alpha);
            GLint value = 0;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
            EXPECT_EQ(value, alignment);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
            EXPECT_EQ(GLuint(value), texture.GetId()); // left bound
            // These queries ask about whichever texture is bound, so they depend on the upload
            // having left its own bound, as checked just above.
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
            EXPECT_EQ(value, GL_LINEAR);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
            // A filter that uses mipmaps needs the whole chain; with level 0 alone the texture
            // would be incomplete and could not be sampled, so a plain upload must use GL_LINEAR.
            EXPECT_EQ(value, c.Mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);

            const Bytes level0 = ReadTextureLevel(texture.GetId(), 0, c.Alpha);
            // Fatal, because ImageFromPixels is about to take w * h * bpp bytes from this array.
            ASSERT_EQ(level0.size(), pixels.size());
            const int w = int(c.Width), h = int(c.Height);
            const int bpp = c.Alpha ? 4 : 3;
            EXPECT_TRUE(ImagesMatch(c.Name, ImageFromPixels(w, h, pixels.data(), bpp),
                                    ImageFromPixels(w, h, level0.data(), bpp)));
            if (c.Alpha) {
                EXPECT_TRUE(ImagesMatch(std::string(c.Name) + "_alpha", AlphaImage(w, h, pixels),
                                        AlphaImage(w, h, level0)));
            }
        }
    }
    // The loop ends with the alignment at 8; 4 is GL's default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(TextureTest, MipmapLevelsGoDownToOneByOne)
{
    // Averaging a single colour gives the same colour, so every level can be compared with
    // 0x285078, which is (40, 80, 120). The pen needs the colour too, since it draws the
    // rectangle's edge.
    TBitmap bitmap(16, 4);
    bitmap.Canvas->Pen->Color = RGB(40, 80, 120);
    bitmap.Canvas->Brush->Color = RGB(40, 80, 120);
    bitmap.Canvas->Rectangle(0, 0, 16, 4);
    TScopedTexture texture;
    ASSERT_TRUE(texture.UploadBitmap(&bitmap, -1));

    // The height reaches 1 first and stays there while the width goes on halving.
    const int sizes[][2] = {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, sizes[level][0]);
        EXPECT_EQ(h, sizes[level][1]);
        const Bytes pixels = ReadTextureLevel(texture.GetId(), level, false);
        EXPECT_TRUE(ImagesMatch("mip_level", TTestImage(w, h, 0x285078), ImageFromPixels(w, h, pixels.data(), 3)));
    }
    // Starts at -1 so that the 0 must come from GL, which reports a width of 0 for a level that
    // was never defined.
    GLint beyond = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_WIDTH, &beyond);
    EXPECT_EQ(beyond, 0);
}

// The largest gap between bytes at the same place: {10, 200} against {12, 195} gives 5. Only the
// length both arrays share is compared, so a caller that cares about size has to check it
// separately.
int WorstDifference(const Bytes &a, const Bytes &b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Whoever builds the smaller levels, every level must be the box filter of
// the one above it, as GLU makes it: exactly on the processor, give or take
// one step of rounding in the context, whose steps over a whole chain of
// noise add up to a few levels of grey against GLU's own chain, no more.
struct TMipmapBuilderScope {
    // MipmapBuilder is a global, so the old value is saved in the initialiser before the body
    // overwrites it. Scopes may nest, as each puts back what it found.
    explicit TMipmapBuilderScope(TMipmapBuilder builder) : Saved(MipmapBuilder) { MipmapBuilder = builder; }
    ~TMipmapBuilderScope() { MipmapBuilder = Saved; }
    TMipmapBuilder Saved;
};

class MipmapTest : public TextureTest, public testing::WithParamInterface<TMipmapBuilder> {};

TEST_P(MipmapTest, LevelsMatchGlusChainLevelByLevel)
{
    const TMipmapBuilderScope scope(GetParam());
    // Only mbContext is allowed rounding; mbFastest is held to GLU's exact bytes like the other
    // two.
    const bool exact = GetParam() != mbContext;
    // The shapes cover a square, a wide and a narrow picture whose shorter side reaches 1 early,
    // and a single pixel that has no smaller level at all.
    const struct {
        const char *Name;
        int Width, Height;
        bool Alpha;
    } cases[] = {
        {"square_rgb", 64, 64, false},
        {"wide_rgba", 256, 32, true},
        {"narrow_rgb", 2, 128, false},
        {"single_pixel", 1, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int bpp = c.Alpha ? 4 : 3;
        const Bytes pixels = NoiseBytes(size_t(c.Width) * c.Height * size_t(bpp), uint32_t(c.Width + c.Height));
        TScopedTexture texture;
        texture.UploadPixels(uint32_t(c.Width), uint32_t(c.Height), c.Alpha, true, pixels.data());
        ASSERT_NE(texture.GetId(), 0u);

        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        // GLU reads the packed array under the current alignment. A level 2 pixels wide has rows
        // of 6 bytes, which an alignment of 4 would read as 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLenum format = c.Alpha ? GL_RGBA : GL_RGB;
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(format), c.Width, c.Height, format, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

        int levels = 0;
        // Holds the previous level as read from our own texture, not from GLU's. Each level is
        // therefore judged as one halving step, and rounding from earlier levels doesn't count
        // against it.
        Bytes above;
        int aboveWidth = 0, aboveHeight = 0;
        // No end condition here: the break comes after the 1 by 1 level has been checked, so that
        // level is included.
        for (int level = 0, w = c.Width, h = c.Height;; ++level) {
            const Bytes ours = ReadTextureLevel(texture.GetId(), level, c.Alpha);
            const Bytes glus = ReadTextureLevel(reference, level, c.Alpha);
            ASSERT_EQ(ours.size(), size_t(w) * size_t(h) * size_t(bpp)) << "level " << level;
            ASSERT_EQ(ours.size(), glus.size()) << "level " << level;
            if (level == 0)
                EXPECT_EQ(ours, pixels);
            else
                EXPECT_LE(WorstDifference(ours, GluHalve(above, aboveWidth, aboveHeight, bpp)), exact ? 0 : 1)
                    << "level " << level;
            // This compares the two whole chains, so rounding can add up from level to level;
            // hence 4 where a single step is allowed 1.
            EXPECT_LE(WorstDifference(ours, glus), exact ? 0 : 4) << "level " << level;
            ++levels;
            if (w == 1 && h == 1)
                break;
            above = ours;
            aboveWidth = w;
            aboveHeight = h;
            // A side that has reached 1 stays at 1: 2 by 128 goes to 1 by 64, then 1 by 32.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        // The longer side sets the count: 256 by 32 has 1 + 8 = 9 levels, 2 by 128 has 8, and a
        // single pixel has 1.
        EXPECT_EQ(levels, 1 + int(std::log2(std::max(c.Width, c.Height))));
        glDeleteTextures(1, &reference);
    }
}

// Indexed by the enum's value below, so the names must stay in the order of TMipmapBuilder's
// values, and a new builder needs its name here.
const char *const BuilderNames[] = {"Fastest", "Context", "Processor", "Glu"};

INSTANTIATE_TEST_SUITE_P(Builders, MipmapTest, testing::Values(mbFastest, mbContext, mbProcessor, mbGlu),
                         [](const testing::TestParamInfo<TMipmapBuilder> &info) {
                             return std::string(BuilderNames[info.param]);
                         });

TEST_F(TextureTest, SecondUploadKeepsTheNameAndMakesNoNewOne)
{
    // Declared before the texture, so it is destroyed after it and the texture's own deletion
    // still goes through the counter.
    TGLCallCounter counter;
    TScopedTexture texture;
    const Bytes first = NoiseBytes(4 * 4 * 3, 1), second = NoiseBytes(2 * 8 * 4, 2);
    texture.UploadPixels(4, 4, false, true, first.data());
    const uint32_t id = texture.GetId();
    ASSERT_NE(id, 0u);
    const TBitmap *firstThumbnail = texture.GetThumbnail();
    ASSERT_NE(firstThumbnail, nullptr);
    // Size, pixel format and mipmaps all change, and still the GL name must stay. The counts are
    // checked before ReadTextureLevel is called: one name made, and one bind for each upload.
    texture.UploadPixels(2, 8, true, false, second.data());
    EXPECT_EQ(texture.GetId(), id);
    EXPECT_EQ(TGLCallCounter::Gen, 1);
    EXPECT_EQ(TGLCallCounter::Bind, 2);
    EXPECT_EQ(texture.GetWidth(), 2u);
    EXPECT_EQ(texture.GetHeight(), 8u);
    EXPECT_TRUE(texture.GetHasAlpha());
    EXPECT_EQ(ReadTextureLevel(id, 0, true), second);
}

TEST_F(TextureTest, ReleaseDeletesOnlyWhatExistsAndKeepsTheName)
{
    TGLCallCounter counter;
    CTexture texture(TString<char>("brick"));
    // There is no GL name yet, so releasing must not reach GL at all.
    texture.Release();
    EXPECT_EQ(counter.Calls(), 0);
    EXPECT_TRUE(texture.GetName() == TString<char>("brick"));

    const Bytes pixels = NoiseBytes(2 * 2 * 4, 3);
    texture.UploadPixels(2, 2, true, true, pixels.data());
    const GLuint id = texture.GetId();
    ASSERT_TRUE(glIsTexture(id));
    texture.Release();
    EXPECT_EQ(TGLCallCounter::Delete, 1);
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(texture.GetId(), 0u);
    EXPECT_EQ(texture.GetWidth(), 0u);
    EXPECT_EQ(texture.GetHeight(), 0u);
    EXPECT_FALSE(texture.GetHasAlpha());
    EXPECT_EQ(texture.GetThumbnail(), nullptr);
    EXPECT_TRUE(texture.GetName() == TString<char>("brick"));

    // A second release in a row finds the id already 0, so the count must not move.
    const int before = counter.Calls();
    texture.Release();
    EXPECT_EQ(counter.Calls(), before);
}

// The 32 by 32 placeholder of the preview, as the tool draws it.
std::unique_ptr<TBitmap> Placeholder()
{
    auto bitmap = std::make_unique<TBitmap>();
    DrawPlaceholder(*bitmap);
    return bitmap;
}

// A 4 by 4 source whose rows differ, with magenta in two places and colours
// one step away from magenta elsewhere. (Bitmap uploads build mipmaps, and
// the mipmap builder rescales sizes that are not powers of two.)
TTestImage KeySource()
{
    TTestImage image(4, 4);
    // Written as 0xRRGGBB. Three entries miss magenta by one in a single channel, so a comparison
    // with any tolerance would key them. 0x0A141E at (3, 0) and 0x1E140A at (3, 2) are each other
    // with red and blue swapped, which shows up a key read in the wrong byte order.
    const uint32_t rgb[4][4] = {{0xFF00FF, 0x102030, 0xFF00FE, 0x0A141E},
                                {0xFE00FF, 0xFF00FF, 0xFF01FF, 0x000000},
                                {0xFFFFFF, 0x405060, 0x708090, 0x1E140A},
                                {0x7F007F, 0x00FF00, 0x00FFFF, 0x123456}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.SetRgb(x, y, rgb[y][x]);
    return image;
}

TEST_F(TextureTest, ColourKeyRules)
{
    const uint32_t keyed = 0x406480; // (64, 100, 128)
    // Only -1 means no key; any other value gives an alpha channel even if no pixel matches. A key
    // has red in its lowest byte, so 0x00123456 stands for the colour 0x563412 and must not match
    // the 0x123456 pixel at (3, 3). The top byte counts as well: 0x01FF00FF leaves magenta alone,
    // and 0xFF000000 and INT32_MIN leave the black pixel at (3, 1) opaque although their lower 24
    // bits are 0.
    const struct {
        const char *Name;
        int32_t Key;
        bool Alpha;
        std::vector<TPoint> Matching; // pixels of KeySource that the key turns transparent
    } cases[] = {
        {"key_none", -1, false, {}},
        {"key_magenta", 0x00FF00FF, true, {{0, 0}, {1, 1}}},
        {"key_unused_colour", 0x00123456, true, {}},
        {"key_other_colour", 0x001E140A, true, {{3, 0}}}, // COLORREF of (10, 20, 30)
        {"key_high_bits_magenta", 0x01FF00FF, true, {}},
        {"key_high_bits_only", int32_t(0xFF000000u), true, {}},
        {"key_int_min", INT32_MIN, true, {}},
    };
    const TTestImage source = KeySource();
    const auto bitmap = BitmapFromImage(source);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TScopedTexture texture;
        ASSERT_TRUE(texture.UploadBitmap(bitmap.get(), c.Key));
        EXPECT_EQ(texture.GetHasAlpha(), c.Alpha);
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(internal, c.Alpha ? GL_RGBA : GL_RGB);

        // The expected pictures start as the source, fully opaque; each listed pixel then takes
        // the replacement colour and an alpha of 0.
        TTestImage colour = source, alpha(4, 4, 0xFFFFFF);
        for (const TPoint &p : c.Matching) {
            colour.SetRgb(p.X, p.Y, keyed);
            alpha.SetRgb(p.X, p.Y, 0);
        }
        const Bytes level0 = ReadTextureLevel(texture.GetId(), 0, c.Alpha);
        EXPECT_TRUE(ImagesMatch(c.Name, colour, ImageFromPixels(4, 4, level0.data(), c.Alpha ? 4 : 3)));
        if (c.Alpha) {
            EXPECT_TRUE(ImagesMatch(std::string(c.Name) + "_alpha", alpha, AlphaImage(4, 4, level0)));
        }
        // The thumbnail ignores alpha, so keyed pixels show their colour.
        TTestImage thumbnail(64, 64);
        // Each source pixel fills a block of 16 by 16: x = 15 gives 15 * 4 / 64 = 0, and x = 16
        // gives 1.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                thumbnail.SetRgb(x, y, colour.Rgb(x * 4 / 64, y * 4 / 64));
        ASSERT_NE(texture.GetThumbnail(), nullptr);
        EXPECT_TRUE(ImagesMatch(std::string(c.Name) + "_thumbnail", thumbnail, BitmapImage(*texture.GetThumbnail())));
    }
}

TEST_F(TextureTest, PlaceholderBitmapArrivesTopRowFirst)
{
    const auto bitmap = Placeholder();
    TScopedTexture texture;
    ASSERT_TRUE(texture.UploadBitmap(bitmap.get(), -1));
    EXPECT_EQ(texture.GetWidth(), 32u);
    EXPECT_EQ(texture.GetHeight(), 32u);
    // Row 0 of the texture (t = 0) is the bitmap's top row: the outline's
    // top edge, black from x = 0 to 30, then white.
    const Bytes level0 = ReadTextureLevel(texture.GetId(), 0, false);
    EXPECT_TRUE(
        ImagesMatch("placeholder_texture", BitmapImage(*bitmap), ImageFromPixels(32, 32, level0.data(), 3)));
    // Three bytes a pixel, so x * 3 is the red byte of pixel x in the first row. A row mirrored
    // left to right would end in black instead.
    EXPECT_EQ(level0[30 * 3], 0);
    EXPECT_EQ(level0[31 * 3], 255);
}

// Large bitmaps are read and converted a band of rows at a time; every row
// of every band must arrive, in order, in both pixel layouts.
TEST_F(TextureTest, LargeBitmapArrivesWholeAcrossReadBands)
{
    // All sides are powers of two, so the mipmap builder doesn't rescale and level 0 can be
    // compared with the source pixel by pixel.
    const struct {
        const char *Name;
        int Width, Height;
        int32_t Key;
    } cases[] = {
        {"bands_2048x64_rgb", 2048, 64, -1},
        {"bands_1024x256_keyed", 1024, 256, 0x00FF00FF},
        {"bands_4096x32_rgb", 4096, 32, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every 7th pixel magenta, the rest patterned.
        TTestImage source(c.Width, c.Height);
        const Bytes noise = NoiseBytes(size_t(c.Width) * c.Height * 3, uint32_t(c.Width));
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                // Counted across the whole picture, not from the start of each row. None of the
                // widths divides by 7, so the pattern shifts from row to row: at 2048 wide, row 0
                // has magenta at x = 0 and row 1 first at x = 3, since 2051 = 7 * 293. A row that
                // landed in the wrong place would show.
                const size_t i = size_t(y) * c.Width + x;
                source.SetRgb(x, y, i % 7 == 0 ? 0xFF00FF
                                               : uint32_t(noise[3 * i]) << 16 | uint32_t(noise[3 * i + 1]) << 8 |
                                                     noise[3 * i + 2]);
            }
        const auto bitmap = BitmapFromImage(source);
        TScopedTexture texture;
        ASSERT_TRUE(texture.UploadBitmap(bitmap.get(), c.Key));
        const bool alpha = c.Key != -1;
        // The loop below looks for the colour rather than for i % 7, so a noise pixel that happens
        // to be magenta is expected to be keyed too.
        TTestImage expected = source;
        if (alpha)
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    if (source.Rgb(x, y) == 0xFF00FF)
                        expected.SetRgb(x, y, 0x406480);
        const Bytes level0 = ReadTextureLevel(texture.GetId(), 0, alpha);
        EXPECT_TRUE(ImagesMatch(c.Name, expected, ImageFromPixels(c.Width, c.Height, level0.data(), alpha ? 4 : 3)));
    }
}

// The thumbnail comes from the converted array itself, so a height that
// ends in a partial band shows there exactly (the GL image of a size that is
// not a power of two is rescaled by the mipmap builder).
TEST_F(TextureTest, PartialLastBandReachesTheThumbnail)
{
    TBitmap bitmap(1024, 100);
    // One marked pixel in each row, in a colour that tells the row. Row 96, near the end, has its
    // mark at 96 * 37 % 1024 = 480; the thumbnail takes it at (30, 62), because 30 * 1024 / 64 =
    // 480 and 62 * 100 / 64 = 96.
    for (int y = 0; y < 100; ++y)
        bitmap.Canvas->Pixels[(y * 37) % 1024][y] = RGB(uint8_t(y), 0, uint8_t(255 - y));
    TScopedTexture texture;
    ASSERT_TRUE(texture.UploadBitmap(&bitmap, -1));
    // The reported size stays that of the bitmap, even though the GL image is rescaled.
    EXPECT_EQ(texture.GetWidth(), 1024u);
    EXPECT_EQ(texture.GetHeight(), 100u);
    const TTestImage source = BitmapImage(bitmap);
    TTestImage expected(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            expected.SetRgb(x, y, source.Rgb(x * 1024 / 64, y * 100 / 64));
    EXPECT_TRUE(ImagesMatch("partial_band_thumbnail", expected, BitmapImage(*texture.GetThumbnail())));
}

// A picture that arrives in bands (its smaller levels made band by band,
// each band put into a texture of its own) ends as the same texture as the
// whole picture uploaded at once: every level byte for byte, the
// thumbnail, and the settings the views left on the texture it replaces.
TEST_F(TextureTest, ABandByBandTextureEqualsTheWholeUpload)
{
    const TMipmapBuilderScope scope(mbProcessor); // GLU's chain, exactly
    // BandBytes is written as bytes per row times rows: 64 * 3 * 4 allows four rows of 192 bytes.
    // A limit of 1 is less than any row, so a band must still hold one whole row. The 12 by 5
    // picture allows for a single row but has to come as one band, because its sides don't halve
    // evenly.
    const struct {
        const char *Name;
        uint32_t Width, Height;
        bool Alpha;
        size_t BandBytes;
    } cases[] = {
        {"square_many_bands", 64, 64, false, 64 * 3 * 4},
        {"wide_rgba", 256, 32, true, 256 * 4 * 8},
        {"narrow_column_goes_to_one", 2, 128, false, 2 * 3 * 16},
        {"one_column", 1, 64, false, 3 * 8},
        {"one_row", 128, 1, false, 1},
        {"single_pixel", 1, 1, false, 1},
        {"one_band", 32, 16, false, size_t(4) << 20},
        {"odd_size_one_band", 12, 5, false, 12 * 3},
        {"default_bands", 1024, 512, false, size_t(4) << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t bpp = c.Alpha ? 4 : 3;
        const Bytes pixels = NoiseBytes(size_t(c.Width) * c.Height * bpp, c.Width * 7 + c.Height);
        TScopedTexture whole;
        whole.UploadPixels(c.Width, c.Height, c.Alpha, true, pixels.data());
        ASSERT_NE(whole.GetId(), 0u);

        // The texture shown meanwhile, with what a perspective view leaves.
        TScopedTexture shown;
        const uint8_t grey[3] = {50, 50, 50};
        shown.UploadPixels(1, 1, false, true, grey);
        // The upload left this texture bound, so the settings go to it. Neither value is GL's
        // default, so finding them on the new texture later means that they were carried over.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
        const GLuint shownId = shown.GetId();

        CTextureBuilder builder;
        ASSERT_TRUE(builder.Begin(c.Width, c.Height, c.Alpha));
        CMipmapBands bands(c.Width, c.Height, bpp, c.BandBytes);
        TPixelImage samples;
        // Receives the rows of the smaller levels as they are finished; level 0 is put by the loop
        // itself. Both go into the same builder.
        auto put = [&](const CMipmapBands::TRows &rows) {
            builder.PutRows(rows.Level, rows.FirstRow, rows.Rows, rows.Pixels);
        };
        const size_t bandBytes = size_t(c.Width) * bands.BandRows() * bpp;
        // Every pass hands over exactly BandRows() rows and has no case for a shorter last band,
        // so the loop relies on BandRows() dividing the height.
        for (uint32_t y = 0; y < c.Height; y += bands.BandRows()) {
            const uint8_t *band = pixels.data() + size_t(y) * c.Width * bpp;
            // The thumbnail is sampled from the full-size rows as they pass, so the whole picture
            // is not needed again when Commit receives the samples.
            SampleThumbnailRows(band, y, bands.BandRows(), c.Width, c.Height, bpp, samples);
            builder.PutRows(0, y, bands.BandRows(), band);
            bands.AddBand(band, put);
            // Bands stay within their bytes (a row at least) when the size
            // halves evenly; any other size is one band.
            if (std::has_single_bit(c.Width) && std::has_single_bit(c.Height)) {
                ASSERT_LE(bandBytes, std::max(c.BandBytes, size_t(c.Width) * bpp));
            }
        }
        // Comes after the last band and before Commit, with put for the rows still to be handed
        // over.
        bands.Finish(put);
        // The frames between bands find their texture still bound.
        GLint bound = 0;
        // The builder writes to another texture in between, so it has to bind the old one again
        // each time.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), shownId);
        EXPECT_EQ(shown.GetWidth(), 1u) << "nothing shows before the last band";

        // Up to here the shown texture has not changed. Commit gives it the new GL texture, so its
        // id changes, and an id remembered from before no longer names anything.
        ASSERT_TRUE(builder.Commit(shown, samples));
        EXPECT_FALSE(builder.Begun());
        EXPECT_NE(shown.GetId(), shownId);
        EXPECT_FALSE(glIsTexture(shownId)) << "the texture replaced is deleted";
        EXPECT_EQ(shown.GetWidth(), c.Width);
        EXPECT_EQ(shown.GetHeight(), c.Height);
        EXPECT_EQ(shown.GetHasAlpha(), c.Alpha);
        GLint wrap = 0;
        GLfloat anisotropy = 0;
        // Bound explicitly, so the queries below don't depend on what Commit left bound.
        glBindTexture(GL_TEXTURE_2D, shown.GetId());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(wrap, GL_MIRRORED_REPEAT);
        EXPECT_EQ(anisotropy, 4.0f);

        // The sizes only count the levels down to 1 by 1, which is compared too before the break.
        // Comparing whole arrays also catches a level of the wrong size.
        for (int level = 0, w = int(c.Width), h = int(c.Height);; ++level) {
            EXPECT_EQ(ReadTextureLevel(shown.GetId(), level, c.Alpha), ReadTextureLevel(whole.GetId(), level, c.Alpha))
                << "level " << level;
            if (w == 1 && h == 1)
                break;
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        ASSERT_NE(shown.GetThumbnail(), nullptr);
        EXPECT_TRUE(ImagesMatch(std::string("banded_thumb_") + c.Name, BitmapImage(*whole.GetThumbnail()),
                                BitmapImage(*shown.GetThumbnail())));
    }
}

// A picture given up part-way leaves the texture shown as it was; begun
// again at the same size it keeps its storage.
TEST_F(TextureTest, AnAbortedBuildLeavesTheTextureShown)
{
    TScopedTexture shown;
    const uint8_t red[3] = {255, 0, 0};
    shown.UploadPixels(1, 1, false, true, red);
    const GLuint shownId = shown.GetId();
    // An upload in place would keep the id, so the revision and the pixels are compared as well.
    const uint64_t revision = shown.GetRevision();

    CTextureBuilder builder;
    ASSERT_TRUE(builder.Begin(64, 32, false));
    const Bytes band = NoiseBytes(64 * 8 * 3, 5);
    builder.PutRows(0, 0, 8, band.data());
    // Begun a second time without an Abort and with 8 of 32 rows already put; this must be
    // accepted.
    ASSERT_TRUE(builder.Begin(64, 32, false));
    builder.Abort();
    EXPECT_FALSE(builder.Begun());
    // With no build begun, Commit must refuse and leave the shown texture alone.
    EXPECT_FALSE(builder.Commit(shown, TPixelImage()));
    EXPECT_EQ(shown.GetId(), shownId);
    EXPECT_EQ(shown.GetRevision(), revision);
    EXPECT_EQ(ReadTextureLevel(shownId, 0, false), Bytes(red, red + 3));

    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    EXPECT_FALSE(builder.Begin(uint32_t(limit) * 2, 1, false)) << "beyond GL's largest size";
    EXPECT_FALSE(builder.Begun());
    // GL keeps an error until it is asked for, so this covers the refused Begin and the steps
    // before it as well.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, ThumbnailSamplesTheNearestPixel)
{
    const struct {
        const char *Name;
        uint32_t Width, Height;
        bool Alpha;
    } cases[] = {
        {"thumb_1x1", 1, 1, false},
        {"thumb_32x32", 32, 32, true},
        {"thumb_128x64", 128, 64, false},
        {"thumb_3x200", 3, 200, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t bpp = c.Alpha ? 4 : 3;
        const Bytes pixels = NoiseBytes(c.Width * c.Height * bpp, c.Width + c.Height);
        TScopedTexture texture;
        texture.UploadPixels(c.Width, c.Height, c.Alpha, false, pixels.data());
        ASSERT_NE(texture.GetThumbnail(), nullptr);
        const TTestImage source = ImageFromPixels(int(c.Width), int(c.Height), pixels.data(), c.Alpha ? 4 : 3);
        TTestImage expected(64, 64);
        // Coordinates are rounded down, so every thumbnail pixel is a copy and never a blend. For
        // 3 by 200, x = 21 gives 63 / 64 = 0 and x = 22 gives 1, while the last row takes source
        // row 63 * 200 / 64 = 196.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                expected.SetRgb(x, y, source.Rgb(int(x * c.Width / 64), int(y * c.Height / 64)));
        EXPECT_TRUE(ImagesMatch(c.Name, expected, BitmapImage(*texture.GetThumbnail())));
    }

    // Spelled out: a 1 by 1 image gives one colour; 128 by 64 takes (2x, y);
    // 32 by 32 repeats each pixel over 2 by 2.
    const uint8_t one[] = {9, 8, 7};
    TScopedTexture texture;
    texture.UploadPixels(1, 1, false, true, one);
    EXPECT_TRUE(ImagesMatch("thumb_uniform", TTestImage(64, 64, 0x090807), BitmapImage(*texture.GetThumbnail())));

    const Bytes wide = NoiseBytes(128 * 64 * 3, 11);
    // The same texture is used again, so its thumbnail has to be made anew with each upload.
    texture.UploadPixels(128, 64, false, false, wide.data());
    const TTestImage wideSource = ImageFromPixels(128, 64, wide.data(), 3);
    const TTestImage wideThumb = BitmapImage(*texture.GetThumbnail());
    for (auto [x, y] : {std::pair{0, 0}, {5, 7}, {63, 63}, {31, 40}})
        EXPECT_EQ(wideThumb.Rgb(x, y), wideSource.Rgb(2 * x, y)) << x << "," << y;

    const Bytes square = NoiseBytes(32 * 32 * 3, 12);
    texture.UploadPixels(32, 32, false, false, square.data());
    const TTestImage squareSource = ImageFromPixels(32, 32, square.data(), 3);
    const TTestImage squareThumb = BitmapImage(*texture.GetThumbnail());
    // Source pixel (3, 4), for example, must fill (6, 8), (7, 8), (6, 9) and (7, 9).
    for (auto [x, y] : {std::pair{0, 0}, {3, 4}, {31, 31}})
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            EXPECT_EQ(squareThumb.Rgb(2 * x + dx, 2 * y + dy), squareSource.Rgb(x, y)) << x << "," << y;
}

TEST_F(TextureTest, UnreadableOrOversizedBitmapLeavesTheTextureIntact)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);

    TScopedTexture texture(TString<char>("kept"));
    const auto original = Placeholder();
    ASSERT_TRUE(texture.UploadBitmap(original.get(), 0x00FF00FF));
    // Taken from a keyed upload, so there is an alpha channel, a thumbnail and pixels that a
    // refused upload could spoil.
    const TTextureState before(texture);

    TBitmap empty;
    TBitmap widthOnly;
    widthOnly.SetWidth(8);
    TBitmap claimsMore(4, 4);
    // The bitmap reports 8 by 8 but has pixels for 4 by 4, so trusting the reported size would
    // read past its rows.
    ClaimBitmapSize(claimsMore, 8, 8);
    TBitmap justOverLimit(4, 4);
    ClaimBitmapSize(justOverLimit, limit + 1, 1);
    TBitmap tallOverLimit(4, 4);
    ClaimBitmapSize(tallOverLimit, 1, limit + 1);
    TBitmap huge(4, 4);
    // With 4 bytes a pixel this comes to just under 2 to the 64th, more than a signed 64-bit count
    // can hold.
    ClaimBitmapSize(huge, INT_MAX, INT_MAX);
    TBitmap wraps32(4, 4);
    ClaimBitmapSize(wraps32, 65536, 65536); // x 4 bytes is 0 in 32 bits

    const struct {
        const char *Name;
        const TBitmap *Bitmap;
    } cases[] = {
        {"null", nullptr},
        {"empty", &empty},
        {"width only", &widthOnly},
        {"claims more than it holds", &claimsMore},
        {"one pixel wider than GL allows", &justOverLimit},
        {"one pixel taller than GL allows", &tallOverLimit},
        {"claims INT_MAX squared", &huge},
        {"claims 65536 squared", &wraps32},
    };
    // Made after the setup upload, so a total of 0 means that each bitmap was refused before any
    // GL name was made, bound or deleted.
    TGLCallCounter counter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The two keys ask for the two pixel layouts, 3 bytes without a key and 4 with one, so the
        // size check is tried with both.
        for (int32_t key : {-1, 0x00FF00FF})
            EXPECT_FALSE(texture.UploadBitmap(c.Bitmap, key));
        // Runs while the counter is alive, so ReadTextureLevel must not go through the counted
        // pointers, or the total below would not be 0.
        ExpectUnchanged(before, texture);
    }
    EXPECT_EQ(counter.Calls(), 0);
    EXPECT_TRUE(texture.GetName() == TString<char>("kept"));
}

TEST_F(TextureTest, UploadPixelsThatCannotBeStoredChangesNothing)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    TScopedTexture texture;
    const Bytes pixels = NoiseBytes(4 * 4 * 3, 4);
    texture.UploadPixels(4, 4, false, true, pixels.data());
    const TTextureState before(texture);

    // The array holds one pixel: none of these may read it.
    const uint8_t tiny[4] = {1, 2, 3, 4};
    // Alpha is passed as true below, so 0x80000000 by 0x80000000 needs 2 to the 64th bytes, which
    // wraps to 0 even in 64 bits. A check made on the product alone would let it through.
    const struct {
        const char *Name;
        uint32_t Width, Height;
        const uint8_t *Pixels;
    } cases[] = {
        {"zero width", 0, 4, tiny},
        {"zero height", 4, 0, tiny},
        {"zero both", 0, 0, tiny},
        {"wider than GL allows", uint32_t(limit) + 1, 1, tiny},
        {"taller than GL allows", 1, uint32_t(limit) + 1, tiny},
        {"beyond 32 bits", 0x80000000u, 0x80000000u, tiny},
        {"no pixels", 4, 4, nullptr},
    };
    TGLCallCounter counter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool mipmaps : {false, true}) {
            // Returns nothing, so a refusal shows only in the unchanged state and in the call
            // count.
            texture.UploadPixels(c.Width, c.Height, true, mipmaps, c.Pixels);
            ExpectUnchanged(before, texture);
        }
    }
    EXPECT_EQ(counter.Calls(), 0);

    // A fresh texture stays empty and makes no GL name.
    TScopedTexture fresh;
    fresh.UploadPixels(0, 5, false, true, tiny);
    EXPECT_EQ(fresh.GetId(), 0u);
    EXPECT_EQ(fresh.GetThumbnail(), nullptr);
    EXPECT_EQ(counter.Calls(), 0);
}

// With an entry point missing, texture work is refused rather than calling
// through a null pointer.
TEST_F(TextureTest, MissingEntryPointRefusesUploadsAndReleaseStillEmpties)
{
    TScopedTexture texture;
    const Bytes pixels = NoiseBytes(2 * 2 * 3, 5);
    texture.UploadPixels(2, 2, false, true, pixels.data());
    const GLuint id = texture.GetId();
    ASSERT_NE(id, 0u);
    const TTextureState before(texture);

    const auto savedPolygonOffset = pglPolygonOffset;
    const auto savedDelete = pglDeleteTextures;
    // One missing pointer is enough to make GLEntryPointsReady() false. Those for making, binding
    // and deleting textures still work here, so the refusals below come from that check.
    pglPolygonOffset = nullptr;
    ASSERT_FALSE(GLEntryPointsReady());
    TBitmap bitmap(2, 2);
    EXPECT_FALSE(texture.UploadBitmap(&bitmap, -1));
    texture.UploadPixels(2, 2, false, true, pixels.data());
    ExpectUnchanged(before, texture);
    TScopedTexture fresh;
    EXPECT_FALSE(fresh.UploadBitmap(&bitmap, -1));
    EXPECT_EQ(fresh.GetId(), 0u);

    // Release now has no way to delete the GL texture, but it must still empty the object instead
    // of calling a null pointer.
    pglDeleteTextures = nullptr;
    texture.Release();
    EXPECT_EQ(texture.GetId(), 0u);
    EXPECT_EQ(texture.GetThumbnail(), nullptr);
    EXPECT_EQ(texture.GetWidth(), 0u);

    // Put back before the scoped textures are destroyed and before other tests use the pointers.
    pglPolygonOffset = savedPolygonOffset;
    pglDeleteTextures = savedDelete;
    // The texture forgot its id without deleting anything, so the GL object is deleted here
    // through the id saved at the start.
    glDeleteTextures(1, &id);
}

TEST_F(TextureTest, ImageListItemIsUploadedWithMagentaAsTheKey)
{
    TImageList list(2, 2);
    // Wide enough for two 2 by 2 items. Red at (0, 0) belongs to item 0 and would show if the
    // wrong one were taken; (2, 0) and (3, 1) become (0, 0) and (1, 1) of item 1.
    TBitmap strip(4, 2);
    strip.Canvas->Pixels[0][0] = clRed;
    strip.Canvas->Pixels[2][0] = clFuchsia;
    strip.Canvas->Pixels[3][1] = RGB(1, 2, 3);
    ASSERT_EQ(list.Add(&strip), 0);

    TScopedTexture texture;
    ASSERT_TRUE(texture.UploadImageListItem(&list, 1));
    EXPECT_EQ(texture.GetWidth(), 2u);
    EXPECT_EQ(texture.GetHeight(), 2u);
    EXPECT_TRUE(texture.GetHasAlpha());
    const Bytes level0 = ReadTextureLevel(texture.GetId(), 0, true);
    // Magenta becomes (64, 100, 128) with alpha 0, the two pixels never drawn on are opaque white,
    // and the last one keeps its colour.
    EXPECT_EQ(level0, (Bytes{64, 100, 128, 0, 255, 255, 255, 255, 255, 255, 255, 255, 1, 2, 3, 255}));

    const TTextureState before(texture);
    TImageList noHandle(2, 2);
    EXPECT_FALSE(texture.UploadImageListItem(&noHandle, 0));
    // The list holds items 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(texture.UploadImageListItem(&list, 2));
    EXPECT_FALSE(texture.UploadImageListItem(&list, -1));
    EXPECT_FALSE(texture.UploadImageListItem(nullptr, 0));
    ExpectUnchanged(before, texture);
}

} // namespace
