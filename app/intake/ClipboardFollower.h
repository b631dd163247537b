#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ClipboardWatch.h"

class TPictureHost;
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

// Follow Clipboard: while it is on, every new picture that lands on the
// clipboard is pasted by itself. What cannot be pasted is said in the title
// ("not pasted: REASON"), never in a box; contents that are no picture
// (text, files) are passed over without a word. Off at first.
class TClipboardFollower {
public:
    explicit TClipboardFollower(TPictureHost &Host);
    TClipboardFollower(const TClipboardFollower &) = delete;
    TClipboardFollower &operator=(const TClipboardFollower &) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // The clipboard has new contents. The system clipboard's changes call
    // it; tests with a replacement clipboard call it themselves.
    void ClipboardChanged();

    // Runs when a followed paste shows.
    void SetOnShown(std::function<void()> Value) { FOnShown = std::move(Value); }

private:
    void NotPasted(const std::string &Problem);

    TPictureHost &Host;
    bool FEnabled = false;
    std::function<void()> FOnShown;
    TClipboardWatch Watch;
};
