// The window's way of reading a picture file, on the calling thread.
#include "app/intake/PictureRead.h"

#include <atomic>
#include <climits>
#include <new>

#include "app/intake/FileSource.h"
#include "app/intake/PictureProblem.h"

int TTextureLimit::Size()
{
    if (!FKnown) {
        FSize = FAsk ? FAsk() : 0;
        FKnown = true;
    }
    return FSize;
}

TPictureRead ReadPictureFile(const std::string &Path, TTextureLimit &MaxTextureSize)
{
    TPictureRead read;
    TIntakeResult &result = read.Result;
    // Nothing stops a read but a picture found larger than GL's limit (below).
    std::atomic<bool> stop{false};
    int width = 0, height = 0, overLimit = 0;
    const bool known = MaxTextureSize.Known();
    const int limit = known ? MaxTextureSize.Size() : 0;
    const auto sized = [&](int w, int h) {
        width = w;
        height = h;
        if (known)
            return;
        // The picture has passed every check but GL's, which is asked for
        // now; one beyond it is refused before its pixels are decoded.
        const int asked = MaxTextureSize.Size();
        if (asked > 0 && (w > asked || h > asked)) {
            overLimit = asked;
            stop = true;
        }
    };
    try {
        result = CImageIntake::Decode(FileSource(Path, stop), limit > 0 ? limit : INT_MAX, stop, sized);
        if (overLimit) {
            // What the window's own check says of it.
            result = TIntakeResult();
            result.Status = isTooLarge;
            result.Width = width;
            result.Height = height;
            result.Limit = overLimit;
        } else if (result.Status == isOk) {
            MeasureImageSeams(result);
        }
    } catch (const std::bad_alloc &) {
        // What the window calls pixels it could not make room for.
        result = TIntakeResult();
        result.Status = isOutOfMemory;
        result.Width = width;
        result.Height = height;
    }
    read.Problem = PictureProblem(result, poFile);
    return read;
}
