// Scans a decoded picture's alpha samples for the first one below full opacity.
#include "app/cli/AlphaProbe.h"

#include <cstring>

namespace {

// Whether the sample at Alpha is fully opaque: 255, 65535, or a half of 1
// or more (an HDR alpha above 1 shows as opaque, as the display clips it).
bool Opaque(const uint8_t *Alpha, TSampleType Sample)
{
    switch (Sample) {
    case stUnorm8: return *Alpha == 255;
    case stUnorm16: {
        uint16_t value;
        std::memcpy(&value, Alpha, sizeof value);
        return value == 0xFFFF;
    }
    case stHalf: {
        uint16_t value;
        std::memcpy(&value, Alpha, sizeof value);
        return HalfToFloat(value) >= 1.0f;
    }
    }
    return false;
}

} // namespace

TAlphaUse AlphaUseOf(const TPixelImage &Picture)
{
    if (Picture.Empty())
        return TAlphaUse::Unknown;
    const TPixelFormat format = Picture.Format();
    if (!format.HasAlpha)
        return TAlphaUse::None;
    const size_t pixel = format.BytesPerPixel(), alpha = 3 * format.SampleBytes();
    const uint8_t *data = Picture.Data();
    const size_t bytes = Picture.Bytes();
    for (size_t at = alpha; at < bytes; at += pixel)
        if (!Opaque(data + at, format.Sample))
            return TAlphaUse::Used;
    return TAlphaUse::Opaque;
}
