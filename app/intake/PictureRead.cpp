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
    // Nothing stops a read but the first need of GL's limit (below).
    std::atomic<bool> stop{false};
    bool again = false;
    int width = 0, height = 0;
    const bool known = MaxTextureSize.Known();
    const int limit = known ? MaxTextureSize.Size() : 0;
    const auto sized = [&](int w, int h) {
        width = w;
        height = h;
        if (known)
            return;
        // The picture has passed every check but GL's. One that passes the
        // limit is read again with the limit known, so that the window's
        // own check refuses it, in the window's words.
        const int asked = MaxTextureSize.Size();
        if (asked > 0 && (w > asked || h > asked)) {
            again = true;
            stop = true;
        }
    };
    try {
        int error = 0;
        TIntakeSource source = FileSource(Path, stop, error);
        if (error) {
            result.Status = isUnreachable;
            read.Problem = ReadProblem(error);
            return read;
        }
        result = CImageIntake::Decode(std::move(source), limit > 0 ? limit : INT_MAX, stop, sized);
        if (again)
            return ReadPictureFile(Path, MaxTextureSize);
        if (result.Status == isOk)
            MeasureImageSeams(result);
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
