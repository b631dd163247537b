// The clipboard as a source of pictures: Paste (Ctrl+V) and the followed
// clipboard both take its picture through here into the feed.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/intake/PictureFeed.h"

struct TClipboardImage;

// What taking the clipboard's image gave.
enum TClipboardTake {
    ctTaken,       // Image holds it, to be read on the intake's worker
    ctUnreachable, // the clipboard could not be opened
    ctNoImage,     // the clipboard offers no picture
};

// Opens the clipboard in use, takes its offered picture for reading later
// and closes the clipboard again, on every path.
TClipboardTake TakeClipboardImage(std::shared_ptr<TClipboardImage> &Image);

// The fetch step of a paste: the image taken off the clipboard, read on the
// worker thread. Each offered type that does not decode is followed by the
// next one.
TIntakeSource ClipboardSource(const std::shared_ptr<TClipboardImage> &Image, const std::atomic<bool> &Cancel);

// Hands the clipboard's picture to the feed for Source. With an empty
// TitleNote a refusal goes to a box, "No bitmap in the clipboard" included;
// otherwise it goes to the title after TitleNote, and a clipboard that holds
// no picture (text, files) is passed over without a word.
void PasteClipboard(CPictureFeed &Feed, const void *Source = nullptr, const std::string &TitleNote = std::string());
