// Follow Clipboard: the clipboard watch's changes become quiet pastes.
#include "app/intake/ClipboardFollower.h"

#include "app/intake/ClipboardPaste.h"

TClipboardFollower::TClipboardFollower(CPictureFeed &feed) : Feed(feed)
{
    Watch.SetOnChange([this] { ClipboardChanged(); });
}

void TClipboardFollower::ClipboardChanged()
{
    if (FEnabled)
        PasteClipboard(Feed, this, "not pasted: ");
}
