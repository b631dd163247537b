// TClipboardWatch: tells the user-interface thread whenever any program puts new contents on the
// system clipboard, which Follow Clipboard is built on.
#pragma once

#include <functional>

// Tells when the system clipboard gets new contents, from any program: runs
// OnChange on the user-interface thread each time. What the clipboard now
// holds is for the handler to ask (Clipboard()).
class TClipboardWatch {
public:
    TClipboardWatch();
    ~TClipboardWatch();
    TClipboardWatch(const TClipboardWatch &) = delete;
    TClipboardWatch &operator=(const TClipboardWatch &) = delete;

    void SetOnChange(std::function<void()> Value);

private:
    struct Impl;
    Impl *P;
};
