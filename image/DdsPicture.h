// CDdsPicture: DirectDraw Surface files (the legacy header and its DX10 extension) holding one
// 2D texture, block-compressed (BC1 to BC7) or 8-bit RGB(A)/BGR(A), with the file's mipmaps.
#pragma once

#include "image/GpuTexture.h"

// Told by its magic "DDS ". Cube maps, arrays, volumes and the formats not
// shown (ASTC, ETC, signed, packed 16-bit, ...) are refused with a reason;
// a header that claims more data than the file holds does not decode.
class CDdsPicture : public CGpuTexture {
public:
    TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) override;
};
