// Keeping the replaced texture, or giving it back when the system is short of memory.
#include "texture/PreviousVersion.h"

#include <cstdint>

#include "platform/FreeMemory.h"

uint64_t MipmappedTextureBytes(uint32_t Width, uint32_t Height)
{
    // Textures have at most 2^28 texels; sides beyond any GL's limit count
    // as more than any machine holds rather than wrapping around.
    constexpr uint32_t largestSide = 1u << 20;
    if (Width > largestSide || Height > largestSide)
        return UINT64_MAX;
    const uint64_t level0 = uint64_t(Width) * uint64_t(Height) * 4u;
    return level0 + level0 / 3u;
}

bool PreviousFits(uint32_t Width, uint32_t Height, uint64_t AvailableBytes)
{
    if (Width <= AlwaysKeptSide && Height <= AlwaysKeptSide)
        return true;
    const uint64_t bytes = MipmappedTextureBytes(Width, Height);
    return AvailableBytes / 2u >= bytes;
}

CPreviousVersion::CPreviousVersion(std::function<uint64_t()> freeMemory)
    : FreeMemory(freeMemory ? std::move(freeMemory) : std::function<uint64_t()>(AvailableMemoryBytes))
{
}

void CPreviousVersion::Drop(CTexture &Gone)
{
    if (Dispose && Gone.GetId() != 0 && Dispose(Gone.GetId())) {
        Gone.Surrender();
        return;
    }
    Gone.Release();
}

void CPreviousVersion::Take(CTexture &Replaced, bool HasSeams, const TSeamScore &Scores)
{
    // The version before goes first: it never stands beside two others.
    Drop(Texture);
    FHasSeams = HasSeams;
    Seams = HasSeams ? Scores : TSeamScore{};
    const uint32_t width = Replaced.GetWidth(), height = Replaced.GetHeight();
    // Asked only for the large ones: reading the kernel's estimate is
    // cheap, but a small texture never needs it.
    const bool small = width <= AlwaysKeptSide && height <= AlwaysKeptSide;
    if (Replaced.GetId() != 0 && (small || PreviousFits(width, height, FreeMemory()))) {
        Replaced.MoveTo(Texture);
        FNotKept.clear();
        return;
    }
    FNotKept = Replaced.GetId() != 0 ? "too large" : "";
    Drop(Replaced);
}

void CPreviousVersion::MakeRoomFor(uint32_t, uint32_t)
{
    if (!Held() || (Texture.GetWidth() <= AlwaysKeptSide && Texture.GetHeight() <= AlwaysKeptSide))
        return;
    // Beside the picture shown and the new one it would make three large
    // textures at once; it would go when the new one shows anyway.
    Drop(Texture);
    FNotKept = "too large";
}

void CPreviousVersion::Release()
{
    Drop(Texture);
    FHasSeams = false;
    Seams = TSeamScore{};
    FNotKept.clear();
}
