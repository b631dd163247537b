// CTexture, one OpenGL 2D texture with its size, name, revision and thumbnail, and the choice of
// who builds its mipmap levels.
#pragma once

#include <cstdint>

#include "image/CutoutLevels.h"
#include "image/PixelFormat.h"
#include "util/String.h"

class TBitmap;
class TImageList;
class TPixelImage;

// Who builds the smaller levels of an upload with mipmaps. mbFastest, the
// default: the context's glGenerateMipmap on a GPU, the processor's cores
// (GLU's box filter, the same chain) under a software renderer, GLU when
// neither is to be had. The others force one way, to compare and measure
// them; mbContext and mbProcessor fall back to GLU when they cannot.
enum TMipmapBuilder { mbFastest, mbContext, mbProcessor, mbGlu };
extern TMipmapBuilder MipmapBuilder;

// One OpenGL 2D texture with its size, alpha flag, a name and a 64 by 64
// thumbnail. Uploads, and Release of a texture that holds one, call GL: they
// need the context that owns the texture current and InitGLEntryPoints run.
// The destructor frees the name only; whoever destroys a texture that may
// hold a GL texture or a thumbnail calls Release first.
class CTexture {
public:
    CTexture();
    explicit CTexture(const TString<char> &name);
    ~CTexture() = default;
    // A copy would share the GL texture and the thumbnail.
    CTexture(const CTexture &) = delete;
    CTexture &operator=(const CTexture &) = delete;

    uint32_t GetId() const { return Id; }
    uint32_t GetWidth() const { return Width; }
    uint32_t GetHeight() const { return Height; }
    bool GetHasAlpha() const { return Format.HasAlpha; }
    // The channels and depth the texture holds.
    TPixelFormat GetFormat() const { return Format; }
    const TBitmap *GetThumbnail() const { return Thumbnail; }
    // The cut-out thresholds of the texture's mipmap levels: counted by
    // every upload of a picture with alpha, handed over with the pixels
    // (MoveTo), and set by whoever fills the texture otherwise (after
    // CTextureBuilder::Commit).
    const TCutoutLevels &GetCutoutLevels() const { return CutoutLevels; }
    void SetCutoutLevels(const TCutoutLevels &Levels) { CutoutLevels = Levels; }
    const TString<char> &GetName() const { return Name; }
    // Changes with every upload and every release: whoever shows the texture
    // compares it to know that the pixels changed under the same name.
    // Revisions are unique in the process and travel with the pixels
    // (MoveTo), so a revision names one picture whichever slot holds it.
    uint64_t GetRevision() const { return Revision; }
    // A slot for data rather than colour (a normal, roughness, height or
    // occlusion map): its uploads keep the values as stored and average its
    // levels as values, whatever the sRGB choice. It belongs to the slot,
    // not to the pixels: MoveTo and Adopt leave it as it is.
    void SetHoldsValues(bool Value) { HoldsValues = Value; }
    bool GetHoldsValues() const { return HoldsValues; }

    // Uploads `height` rows of `width` pixels, row 0 first (texture
    // coordinate t = 0), packed without padding; 4 bytes a pixel (red, green,
    // blue, alpha) when hasAlpha, else 3. The texture's GL name is made on
    // the first upload and kept after it. With mipmaps every smaller level is
    // built too. Rebuilds the thumbnail. Changes nothing for an empty image, a
    // size beyond the GL implementation's limit, or when the GL entry points
    // are not loaded.
    void UploadPixels(uint32_t width, uint32_t height, bool hasAlpha, bool mipmaps, const uint8_t *pixels);

    // Uploads a bitmap with mipmaps. key is a colour in COLORREF layout that
    // becomes transparent: its pixels turn into (64, 100, 128, 0) and every
    // other pixel gets alpha 255, and the texture has alpha even when no pixel
    // matched. -1 means no key (RGB, no alpha); a key with any of bits 24-31
    // set matches nothing. False, with the texture as it was, when the
    // bitmap's pixels cannot be read or are too many to upload.
    bool UploadBitmap(const TBitmap *bitmap, int32_t key);

    // Uploads a decoded image with mipmaps; false, with the texture as it
    // was, when it is empty or cannot be uploaded. The second form takes the
    // image and frees it as early as the upload allows (after an upload it
    // is empty), so a large picture is not held next to GL's whole copy.
    bool UploadImage(const TPixelImage &image);
    bool UploadImage(TPixelImage &&image);

    // Uploads image `index` of the list with magenta as the key. False, with
    // the texture as it was, when the list has no such image.
    bool UploadImageListItem(const TImageList *imageList, int32_t index);

    // Deletes the GL texture and the thumbnail and clears size and alpha
    // flag. The name stays.
    void Release();
    // Gives up the GL texture without deleting it, and clears the rest as
    // Release does: the caller deletes the name it gets (0 for none), on
    // whichever thread's context it chooses.
    uint32_t Surrender();

    // Takes GL texture NewId, made in this context and holding the same
    // picture in another storage (a file's blocks as stored), in place of
    // its own; size, thumbnail and cut-out levels stay, the revision moves
    // on. Hands back the name it held, for the caller to delete wherever it
    // chooses.
    uint32_t ExchangeName(uint32_t NewId);

    // Hands the GL texture, its size, alpha flag, thumbnail and revision to
    // Other, which releases what it held first; this one is left empty (its
    // name stays). No GL call but Other's release: a texture moves between
    // slots without its pixels being copied.
    void MoveTo(CTexture &Other);

    // Releases the texture, loads a picture file and names the texture after
    // the file (TextureFile.cpp).
    bool LoadFromFile(const TString<char> &path);

private:
    friend class CTextureBuilder;
    // Takes GL texture `id` (its own, or one made elsewhere in this context,
    // and then its own is deleted) holding an image of this size and kind,
    // and `thumbnail`, which it then owns.
    void Adopt(uint32_t id, uint32_t width, uint32_t height, TPixelFormat format, TBitmap *thumbnail);

    // UploadPixels that tells whether it uploaded.
    // With release, that image's memory is given back once GL needs it no
    // more.
    bool Upload(uint32_t width, uint32_t height, TPixelFormat format, bool mipmaps, const uint8_t *pixels,
                TPixelImage *release = nullptr);

    TString<char> Name;
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPixelFormat Format;
    TBitmap *Thumbnail = nullptr;
    uint64_t Revision = 0;
    TCutoutLevels CutoutLevels;
    bool HoldsValues = false;
};
