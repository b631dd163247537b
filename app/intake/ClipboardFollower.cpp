#include "app/intake/ClipboardFollower.h"

#include "app/intake/PictureHost.h"
#include "app/intake/PictureProblem.h"
#include "platform/Clipboard.h"

TClipboardTake TakeClipboardImage(std::shared_ptr<TClipboardImage> &Image)
{
    TClipboard *clipboard = Clipboard();
    if (!clipboard->Open())
        return ctUnreachable;
    // Closed before anything is reported, and also when something throws.
    struct TCloser {
        TClipboard *Clipboard;
        ~TCloser() { Clipboard->Close(); }
    } closer{clipboard};
    if (!clipboard->HasFormat(CF_BITMAP))
        return ctNoImage;
    Image = clipboard->TakeImage();
    return ctTaken;
}

TClipboardFollower::TClipboardFollower(TPictureHost &host) : Host(host)
{
    Watch.SetOnChange([this] { ClipboardChanged(); });
}

void TClipboardFollower::ClipboardChanged()
{
    if (!FEnabled)
        return;
    std::shared_ptr<TClipboardImage> image;
    switch (TakeClipboardImage(image)) {
    case ctTaken: break;
    case ctNoImage: return;
    case ctUnreachable: NotPasted("Failed to paste bitmap"); return;
    }
    TIntakeRequest request;
    request.Fetch = [image](const std::atomic<bool> &cancel) { return ClipboardSource(image, cancel); };
    request.Done = [this](TIntakeResult &result) {
        const std::string problem = Host.TakeResult(result, poClipboard);
        if (!problem.empty()) {
            NotPasted(problem);
            return;
        }
        if (FOnShown)
            FOnShown();
    };
    if (!Host.StartPicture(std::move(request), "pasting"))
        NotPasted("Failed to paste bitmap");
}

void TClipboardFollower::NotPasted(const std::string &Problem)
{
    Host.TitlePieces().Problem = "not pasted: " + Problem;
    Host.TitleChanged();
}
