// CTextureSet, the textures loaded from a folder of bitmaps, owned by the set and found by name.
#pragma once

#include "texture/Texture.h"
#include "util/DynArray.h"
#include "util/String.h"

// Textures loaded from a folder of bitmaps, in the order they were added.
// Every element is a distinct texture made with new. Clear releases and
// deletes them all, whoever added them; the destructor frees only the
// pointer storage, so an owner clears a set that still holds textures before
// destroying it. Loading and clearing call GL: the context that owns the
// textures must be current and InitGLEntryPoints run.
class CTextureSet {
public:
    CTextureSet() = default;
    ~CTextureSet() = default;
    // A copy would share the textures.
    CTextureSet(const CTextureSet &) = delete;
    CTextureSet &operator=(const CTextureSet &) = delete;

    // Adds a texture for every file of `folder` (given without a trailing
    // separator) whose name matches "*.bmp" in any case and that loads; the
    // others are skipped. The set is not cleared first.
    void LoadFolder(const TString<char> &folder);

    // The first texture whose name has exactly the bytes of `name`, or null.
    CTexture *Find(const TString<char> &name) const;

    // Releases and deletes every texture; the set is left with no storage.
    void Clear();

    TDynArray<CTexture *> Textures;
};
