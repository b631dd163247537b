// The clipboard seen in the steps Windows takes (open, ask, take, close), with images that can be
// taken now and read later on another thread, and a replaceable clipboard for tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Bitmap.h"

// Clipboard formats, by the numbers Windows gives them. On Linux CF_BITMAP
// stands for every image type the toolkit can decode (image/png first, then
// image/bmp, image/jpeg and the rest), CF_TEXT for plain text.
constexpr unsigned CF_TEXT = 1;
constexpr unsigned CF_BITMAP = 2;

// The largest image the clipboard hands out (MaxBitmapBytes of 32-bit
// pixels). Larger ones are refused before they are decoded.
constexpr uint64_t MaxClipboardBitmapBytes = MaxBitmapBytes;

// What reading a bitmap off the clipboard gave.
enum TClipboardRead {
    crOk,       // the bitmap holds the image
    crNoImage,  // an image type is offered, but no image could be read from it
    crTooLarge, // the image is larger than MaxClipboardBitmapBytes; its size is reported
};

// An offered image taken off the clipboard while it is open, to be read
// later on any thread, after the clipboard is closed again: the X transfer
// of a large image takes longer than a frame.
struct TClipboardImage {
    // Replacement clipboards read the bitmap at once: true here, and
    // Result, Bitmap, Width and Height as GetBitmap gave them.
    bool Decoded = false;
    TClipboardRead Result = crNoImage;
    std::unique_ptr<TBitmap> Bitmap = std::make_unique<TBitmap>();
    int Width = 0;
    int Height = 0;
    // Otherwise: fetches the encoded bytes (PNG, BMP, ...) of the next
    // offered image type, most preferred first. False when no type is left,
    // or when Cancel became true during the transfer. Call it from one
    // thread at a time.
    std::function<bool(std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel)> NextBytes;
    // The MIME type of the bytes NextBytes gave last: a TGA cannot be told
    // from its bytes.
    std::string Type;
};

// The clipboard as a reader sees it, in the steps Windows takes: open it,
// ask what it offers, take the data, close it. Whatever is read is copied
// out: the clipboard's own data is borrowed and never changed, so the same
// image can be pasted again, here or elsewhere.
class TClipboard {
public:
    virtual ~TClipboard() = default;

    // Takes the clipboard for reading. False when it cannot be reached: there
    // is no toolkit clipboard, or (X11) the program that owns the clipboard
    // does not answer the request for its list of types within the toolkit's
    // time limit (it hangs, or refuses). Each successful Open is matched by a
    // Close.
    virtual bool Open() = 0;
    // Whether the clipboard offers the format; CF_BITMAP: any image type the
    // toolkit can decode. Only between Open and Close.
    virtual bool HasFormat(unsigned Format) = 0;
    // Reads the offered image into Bitmap (replacing its size and pixels),
    // trying the image types in order of preference until one decodes.
    // Width and Height report the image's size when it is known (always with
    // crOk and crTooLarge), else 0. Only between Open and Close.
    virtual TClipboardRead GetBitmap(TBitmap &Bitmap, int &Width, int &Height) = 0;
    // Takes the offered image for reading later (see TClipboardImage); only
    // between Open and Close. This one reads it at once with GetBitmap.
    virtual std::shared_ptr<TClipboardImage> TakeImage();
    virtual void Close() = 0;
};

// The clipboard in use: the system's, unless a test has put its own in place.
TClipboard *Clipboard();
// Puts Replacement in the system clipboard's place (not owned); null puts the
// system clipboard back. Returns the replacement that was in use, or null
// when it was the system clipboard.
TClipboard *SetClipboard(TClipboard *Replacement);

// The system clipboard's GetBitmap in its two steps, open to measuring each
// apart. ClipboardImageTypes: the decodable image types the clipboard
// offers, most preferred first. ClipboardData: the bytes of one type, as its
// owner sends them (empty when it sends none). DecodeImageData: decodes image
// bytes into Bitmap with the toolkit's readers (ReadImageBytes, up to
// MaxClipboardBitmapBytes); the type is found from the content, or is Format
// (a file's extension, "tga") when that type's reader takes the bytes, for
// types that cannot be told from their content.
std::vector<std::string> ClipboardImageTypes();
std::vector<uint8_t> ClipboardData(const std::string &MimeType);
TClipboardRead DecodeImageData(const void *Data, size_t Size, TBitmap &Bitmap, int &Width, int &Height,
                               const std::string &Format = std::string());
