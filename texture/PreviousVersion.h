// The previous version of one picture: the texture a newer one replaced, kept with the seam scores
// it had, and the rule for how large a texture may be kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image/SeamScore.h"
#include "texture/Texture.h"

// Up to this many texels a side, a replaced texture is always kept.
constexpr uint32_t AlwaysKeptSide = 8192;

// The memory a driver gives a mipmapped texture of this size: four bytes a
// texel (RGB is stored as RGBA), a third more for the smaller levels.
uint64_t MipmappedTextureBytes(uint32_t Width, uint32_t Height);

// Whether a replaced texture of this size is kept while AvailableBytes are
// free: always up to AlwaysKeptSide on both sides; above that only when
// twice its storage is free, so that the next picture of its size still
// finds room beside it.
bool PreviousFits(uint32_t Width, uint32_t Height, uint64_t AvailableBytes);

// The previous version of one picture (for a material, one of these per
// map): the texture that a newer picture replaced, and the seam scores it
// had. It holds one texture at most, so keeping it costs one texture of its
// size. Its GL calls need the context that owns the textures current.
class CPreviousVersion {
public:
    // FreeMemory tells how many bytes the system can still give
    // (AvailableMemoryBytes unless a test says otherwise).
    explicit CPreviousVersion(std::function<uint64_t()> FreeMemory = nullptr);
    CPreviousVersion(const CPreviousVersion &) = delete;
    CPreviousVersion &operator=(const CPreviousVersion &) = delete;

    // The hand-over: Replaced's texture becomes the previous version, with
    // the scores it had (none when HasSeams is false). What was held before
    // is released first. A texture the memory rule refuses is released
    // instead, and NotKept says so. Replaced is empty afterwards either way.
    void Take(CTexture &Replaced, bool HasSeams, const TSeamScore &Seams);
    // Before a new picture of this size is built beside the one shown: a
    // held texture beyond AlwaysKeptSide is given back (NotKept says so),
    // so that no more than the picture shown and the new one are held
    // large at once (it would go when the new one shows anyway). Its
    // scores stay.
    void MakeRoomFor(uint32_t Width, uint32_t Height);
    // Releases the texture (before its context goes).
    void Release();
    // How the textures it gives back are deleted (Take's version before,
    // MakeRoomFor's, Release's): handed to Dispose, which takes the GL
    // name, when set (a worker deletes them off the window's thread);
    // deleted at once otherwise, or when Dispose answers false.
    void SetDispose(std::function<bool(uint32_t Id)> Value) { Dispose = std::move(Value); }

    // Whether a previous texture is held.
    bool Held() const { return Texture.GetId() != 0; }
    const CTexture &GetTexture() const { return Texture; }
    CTexture &GetTexture() { return Texture; }
    bool HasSeams() const { return FHasSeams; }
    const TSeamScore &GetSeams() const { return Seams; }
    // Why the last replaced texture was not kept ("too large"); empty when
    // it was.
    const std::string &NotKept() const { return FNotKept; }

private:
    void Drop(CTexture &Gone);

    std::function<uint64_t()> FreeMemory;
    std::function<bool(uint32_t Id)> Dispose;
    CTexture Texture;
    bool FHasSeams = false;
    TSeamScore Seams;
    std::string FNotKept;
};
