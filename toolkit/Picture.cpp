// TPicture's readers: Windows bitmaps of every depth and compression read through Qt into a buffer
// of the right size, icon and metafile headers checked, and every size checked in 64 bits.
#include "toolkit/Picture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

#include "toolkit/Bitmap.h"
#include "toolkit/qt/BitmapImpl.h"
#include "toolkit/Exception.h"
#include "toolkit/FileSystem.h"
#include "toolkit/PictureSeam.h"

namespace {

uint64_t ByteLimit = MaxBitmapBytes;

enum class TGraphicKind { None, Bitmap, Icon, Metafile };

// The lower-case extension of the last path element, without its dot; empty
// when the element has none.
std::string ExtensionOf(const char *fileName)
{
    const std::string name(fileName ? fileName : "");
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return std::string();
    std::string extension = name.substr(dot + 1);
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Bytes at the start of a file that the header checks look at: the file
// header and the largest info header.
constexpr int HeadBytes = 14 + 124;

// What the headers of a bitmap file say about its pixels.
struct TBmpLayout {
    int Width = 0;
    int Height = 0; // rows, whichever way they run
    bool RunLength = false;
};

// Reads and checks the headers of a bitmap file of `fileSize` bytes. Rows
// that are stored plainly must all be in the file: a header that promises
// more than the file holds is damaged, and trusting it would make room for
// pixels that are not there. Run-length data has no such bound, since a few
// bytes may legally cover the whole image.
bool ParseBmpHeader(const uint8_t *head, qint64 headSize, uint64_t fileSize, TBmpLayout &layout)
{
    if (headSize < 18 || head[0] != 'B' || head[1] != 'M')
        return false;
    const uint32_t dataOffset = U32(head + 10);
    const uint32_t infoSize = U32(head + 14);
    int64_t width = 0, height = 0;
    uint32_t planes = 0, bits = 0, compression = 0, coloursUsed = 0, entryBytes = 4;
    if (infoSize == 12) {
        if (headSize < 14 + 12)
            return false;
        width = int16_t(U16(head + 18)); // read as signed, as the toolkit's reader does
        height = int16_t(U16(head + 20));
        planes = U16(head + 22);
        bits = U16(head + 24);
        entryBytes = 3;
    } else if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (headSize < 14 + 40)
            return false;
        width = int32_t(U32(head + 18));
        height = int32_t(U32(head + 22));
        planes = U16(head + 26);
        bits = U16(head + 28);
        compression = U32(head + 30);
        coloursUsed = U32(head + 46);
    } else {
        return false;
    }
    if (planes != 1)
        return false;
    const bool plain = compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool fields = compression == 3 && (bits == 16 || bits == 32);
    const bool runLength = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    if (!plain && !fields && !runLength)
        return false;
    if (height < 0)
        height = -height; // rows stored top row first
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;

    if (!runLength) {
        const uint64_t masks = (fields && infoSize < 108) ? 12 : 0;
        const uint64_t palette = bits <= 8 ? uint64_t(coloursUsed ? coloursUsed : (1u << bits)) * entryBytes : 0;
        const uint64_t dataStart = std::max<uint64_t>(dataOffset, 14 + uint64_t(infoSize) + masks + palette);
        const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
        if (fileSize < dataStart || (fileSize - dataStart) / rowBytes < uint64_t(height))
            return false;
    }
    layout.Width = int(width);
    layout.Height = int(height);
    layout.RunLength = runLength;
    return true;
}


const char InvalidBitmap[] = "Bitmap image is not valid";

void ReadBitmap(QFile &file, uint64_t fileSize, TBitmap &bitmap)
{
    uint8_t head[HeadBytes] = {};
    const qint64 headSize = file.peek(reinterpret_cast<char *>(head), HeadBytes);
    TBmpLayout layout;
    if (!ParseBmpHeader(head, headSize, fileSize, layout))
        throw Exception(InvalidBitmap);
    // 64-bit arithmetic throughout: width x height x 4 can pass 2^32 with
    // sizes that each look harmless.
    if (uint64_t(layout.Width) * uint64_t(layout.Height) > ByteLimit / 4)
        throw Exception("Bitmap image is too large");

    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The reader reports a top-down bitmap's height as stored: negative.
    const QSize size = reader.size();
    if (size.width() != layout.Width || std::abs(int64_t(size.height())) != int64_t(layout.Height))
        throw Exception(InvalidBitmap);

    const TImageAllocationLimit limit(ByteLimit);
    QImage image;
    if (layout.RunLength) {
        // Run-length data may skip pixels (line and picture ends, jumps). The
        // reader writes into an image of the right size and format that it
        // is given, so skipped pixels take colour 0 rather than whatever the
        // memory held before.
        image = QImage(layout.Width, layout.Height, QImage::Format_Indexed8);
        if (image.isNull())
            throw Exception("Not enough memory for the bitmap");
        image.fill(0);
    }
    if (!reader.read(&image) || image.size() != QSize(layout.Width, layout.Height))
        throw Exception(InvalidBitmap);
    // Alpha is dropped and the colour bytes are kept as they are (the
    // conversion does not blend them with anything), as a 32-bit read of the
    // bitmap gives them.
    if (!AssignQImage(bitmap, image))
        throw Exception("Not enough memory for the bitmap");
}

// An icon file: a directory of at least one image, all entries present.
bool IsIconFile(const uint8_t *head, qint64 headSize, uint64_t fileSize)
{
    if (headSize < 6 || U16(head) != 0 || U16(head + 2) != 1)
        return false;
    const uint64_t count = U16(head + 4);
    return count > 0 && fileSize >= 6 + 16 * count;
}

// A placeable Windows metafile or an enhanced metafile.
bool IsMetafile(const uint8_t *head, qint64 headSize)
{
    if (headSize >= 22 && U32(head) == 0x9AC6CDD7u)
        return true;
    return headSize >= 44 && U32(head) == 1 && U32(head + 40) == 0x464D4520u; // " EMF"
}

struct TFileCloser {
    void operator()(std::FILE *stream) const { std::fclose(stream); }
};

} // namespace

struct TPicture::Impl {
    TGraphicKind Kind = TGraphicKind::None;
    std::unique_ptr<TBitmap> Content;
};

TPicture::TPicture() : P(new Impl) {}

TPicture::~TPicture() { delete P; }

void TPicture::LoadFromFile(const char *fileName)
{
    P->Kind = TGraphicKind::None;
    P->Content.reset();

    const std::string extension = ExtensionOf(fileName);
    TGraphicKind kind = TGraphicKind::None;
    if (extension == "bmp")
        kind = TGraphicKind::Bitmap;
    else if (extension == "ico")
        kind = TGraphicKind::Icon;
    else if (extension == "wmf" || extension == "emf")
        kind = TGraphicKind::Metafile;
    else
        throw Exception("Unknown picture file extension (." + extension + ")");

    const std::string name(fileName ? fileName : "");
    const std::unique_ptr<std::FILE, TFileCloser> stream(OpenFileStream(name.c_str(), "rb"));
    struct stat info {};
    if (!stream || fstat(fileno(stream.get()), &info) != 0)
        throw Exception("Cannot open file \"" + name + "\"");
    const uint64_t fileSize = uint64_t(info.st_size);
    QFile file;
    if (!file.open(stream.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw Exception("Cannot open file \"" + name + "\"");

    try {
        if (kind == TGraphicKind::Bitmap) {
            auto bitmap = std::make_unique<TBitmap>();
            ReadBitmap(file, fileSize, *bitmap);
            P->Content = std::move(bitmap);
        } else {
            uint8_t head[HeadBytes] = {};
            const qint64 headSize = file.peek(reinterpret_cast<char *>(head), HeadBytes);
            if (kind == TGraphicKind::Icon && !IsIconFile(head, headSize, fileSize))
                throw Exception("Icon image is not valid");
            if (kind == TGraphicKind::Metafile && !IsMetafile(head, headSize))
                throw Exception("Metafile is not valid");
        }
    } catch (const std::bad_alloc &) {
        throw Exception("Not enough memory to load the picture");
    }
    P->Kind = kind;
}

TBitmap *TPicture::Bitmap()
{
    if (P->Kind != TGraphicKind::Bitmap || !P->Content) {
        // Icons and metafiles have no pixels to hand over as a bitmap.
        P->Content = std::make_unique<TBitmap>();
        P->Kind = TGraphicKind::Bitmap;
    }
    return P->Content.get();
}

uint64_t PictureByteLimit() { return ByteLimit; }

uint64_t SetPictureByteLimit(uint64_t bytes)
{
    const uint64_t previous = ByteLimit;
    ByteLimit = bytes;
    return previous;
}
