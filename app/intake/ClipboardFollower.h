// Follow Clipboard: every new picture that lands on the clipboard is pasted
// by itself while it is on.
#pragma once

#include "app/intake/PictureFeed.h"
#include "platform/ClipboardWatch.h"

// What cannot be pasted is said in the title ("not pasted: REASON"), never
// in a box; contents that are no picture (text, files) are passed over
// without a word. Off at first.
class TClipboardFollower {
public:
    explicit TClipboardFollower(CPictureFeed &Feed);
    TClipboardFollower(const TClipboardFollower &) = delete;
    TClipboardFollower &operator=(const TClipboardFollower &) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // The clipboard has new contents. The system clipboard's changes call
    // it; tests with a replacement clipboard call it themselves.
    void ClipboardChanged();

private:
    CPictureFeed &Feed;
    bool FEnabled = false;
    TClipboardWatch Watch;
};
