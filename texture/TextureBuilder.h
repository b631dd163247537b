// CTextureBuilder: a mipmapped texture filled in short band-sized steps and swapped in only once
// complete, so the window keeps drawing and a failed picture leaves nothing behind.
#pragma once

#include <cstdint>

#include "image/PixelFormat.h"

class CTexture;
class TPixelImage;

// A complete texture given up by the builder that made it, by name, for a
// context that shares it (a worker's texture shown by the window).
struct TBuiltTexture {
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPixelFormat Format;
};

// A mipmapped texture filled a band of rows at a time, level by level, in
// a GL texture of its own, and handed to a CTexture only once every level
// is in: until then the texture shown stays as it was, and a picture that
// fails part-way leaves nothing behind. Each call is short (a band's
// rows), so the window can go on drawing between them. Needs the context
// that is to own the texture current and InitGLEntryPoints run, for every
// call; whoever destroys a builder that may hold a texture calls Abort
// first.
class CTextureBuilder {
public:
    CTextureBuilder() = default;
    ~CTextureBuilder() = default;
    CTextureBuilder(const CTextureBuilder &) = delete;
    CTextureBuilder &operator=(const CTextureBuilder &) = delete;

    // Makes the storage of every level of a Width x Height texture of the
    // pixel format's channels and depth (8-bit RGB or RGBA for the bool),
    // immutable (glTexStorage2D) where the context has it: the driver then
    // takes the room without clearing it under a lock that the window's
    // frames wait for. Storage of the same size and kind already begun
    // is kept (a picture started over); any other is dropped. False when
    // the size is beyond the GL implementation's limit or GL gives no
    // texture.
    // With Srgb, 8-bit colour is kept as an sRGB texture (its levels are to
    // be averaged in linear light).
    bool Begin(uint32_t Width, uint32_t Height, TPixelFormat Format, bool Srgb = false);
    bool Begin(uint32_t Width, uint32_t Height, bool HasAlpha) { return Begin(Width, Height, HasAlpha ? Rgba8 : Rgb8); }
    bool Begun() const { return Id != 0; }
    uint32_t GetWidth() const { return Width; }
    uint32_t GetHeight() const { return Height; }
    bool GetHasAlpha() const { return Format.HasAlpha; }
    TPixelFormat GetFormat() const { return Format; }

    // Rows FirstRow .. FirstRow + Rows - 1 of a level, Width pixels each,
    // packed. Rows outside the level are not written. Leaves the texture
    // bound to GL_TEXTURE_2D as it was.
    void PutRows(int Level, uint32_t FirstRow, uint32_t Rows, const uint8_t *Pixels);

    // Hands the texture over: Target's own GL texture (if any) is deleted
    // and Target takes this one, with Thumbnail (a 64 x 64 sampling of level
    // 0, as CTexture makes it) for its thumbnail. False when nothing was
    // begun.
    bool Commit(CTexture &Target, const TPixelImage &Thumbnail);
    // Commit for a texture built by another builder, in a context that
    // shares it, and given up there (Detach): the call costs no more than
    // a few state changes. False when Built holds no texture.
    static bool CommitBuilt(const TBuiltTexture &Built, CTexture &Target, const TPixelImage &Thumbnail);
    // Gives the texture up without deleting it: the builder is empty
    // afterwards and whoever takes the name deletes it.
    TBuiltTexture Detach();
    // Drops the texture being built.
    void Abort();

private:
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPixelFormat Format;
    bool Srgb = false;
};
