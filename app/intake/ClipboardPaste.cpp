// Takes the clipboard's offered picture on the user-interface thread and
// leaves its reading and decoding to the feed's worker.
#include "app/intake/ClipboardPaste.h"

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

TIntakeSource ClipboardSource(const std::shared_ptr<TClipboardImage> &Image, const std::atomic<bool> &Cancel)
{
    TIntakeSource source;
    if (!Image) {
        source.Status = isInvalid;
        return source;
    }
    if (Image->Decoded) {
        source.Width = Image->Width;
        source.Height = Image->Height;
        if (Image->Result == crOk)
            source.Bitmap = std::move(Image->Bitmap);
        else
            source.Status = Image->Result == crTooLarge ? isTooLarge : isInvalid;
        return source;
    }
    if (!Image->NextBytes || !Image->NextBytes(source.Bytes, Cancel)) {
        source.Status = isInvalid;
        return source;
    }
    // The type of a picture that cannot be told from its bytes.
    for (const char *tga : {"image/x-tga", "image/tga", "image/x-targa"})
        if (Image->Type == tga)
            source.Format = "tga";
    source.Fallback = [Image](const std::atomic<bool> &cancel) { return ClipboardSource(Image, cancel); };
    return source;
}

void PasteClipboard(CPictureFeed &Feed, const void *Source, const std::string &TitleNote)
{
    TPictureRequest request;
    request.Source = Source;
    request.Origin = poClipboard;
    request.Verb = "pasting";
    request.TitleNote = TitleNote;
    // Nothing is taken off the clipboard that cannot be shown.
    if (!Feed.Ready()) {
        Feed.Refuse(request, isNoContext);
        return;
    }
    std::shared_ptr<TClipboardImage> image;
    switch (TakeClipboardImage(image)) {
    case ctTaken: break;
    case ctUnreachable: Feed.Refuse(request, isUnreachable); return;
    case ctNoImage:
        if (TitleNote.empty())
            Feed.Refuse(request, isNoImage);
        return;
    }
    request.Fetch = [image](const std::atomic<bool> &cancel) { return ClipboardSource(image, cancel); };
    Feed.Request(std::move(request));
}
