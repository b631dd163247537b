// Reading picture files on the worker (size-capped, tolerant of half-written saves), and the
// following of the file shown, decided by the feed's outcomes.
#include "app/intake/FileSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "toolkit/Bitmap.h"
#include "toolkit/FileSystem.h"

namespace {

// No picture the decoders take needs more bytes than its pixels with a
// generous allowance for headers and poor compression.
constexpr uint64_t MaxPictureFileBytes = 2 * MaxBitmapBytes;
constexpr size_t ReadBlock = size_t(1) << 20;

std::string Absolute(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}


} // namespace

TIntakeSource FileSource(const std::string &Path, const std::atomic<bool> &Cancel)
{
    TIntakeSource source;
    auto unreachable = [&] {
        source.Status = isUnreachable;
        source.Error = errno ? errno : EIO;
        source.Bytes.clear();
        return std::move(source);
    };
    errno = 0;
    std::FILE *file = OpenFileStream(Path.c_str(), "rb");
    if (!file)
        return unreachable();
    struct TCloser {
        std::FILE *File;
        ~TCloser() { std::fclose(File); }
    } closer{file};
    if (std::fseek(file, 0, SEEK_END) != 0)
        return unreachable();
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return unreachable();
    if (uint64_t(end) > MaxPictureFileBytes) {
        source.Status = isTooLarge;
        return source;
    }
    source.Format = std::filesystem::path(Path).extension().string();
    if (!source.Format.empty())
        source.Format.erase(0, 1);
    std::transform(source.Format.begin(), source.Format.end(), source.Format.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    source.Bytes.resize(size_t(end));
    size_t done = 0;
    while (done < source.Bytes.size()) {
        if (Cancel) {
            source.Status = isInvalid;
            source.Bytes.clear();
            return source;
        }
        const size_t want = std::min(ReadBlock, source.Bytes.size() - done);
        const size_t got = std::fread(source.Bytes.data() + done, 1, want, file);
        done += got;
        if (got < want) {
            // Shortened while being read: what is there is decoded, and a
            // half-written picture is refused as invalid, to be read again
            // after the next change.
            if (std::ferror(file))
                return unreachable();
            source.Bytes.resize(done);
            break;
        }
    }
    return source;
}

TFileSource::TFileSource(CPictureFeed &feed) : Feed(feed)
{
    FWatcher.SetOnChange([this] { Reload(); });
    FRetry.SetEnabled(false);
    FRetry.SetInterval(20);
    FRetry.SetOnTimer([this](TObject *) { Reload(); });
    Feed.Listen([this](const TPictureOutcome &outcome) { Heard(outcome); });
}

void TFileSource::Open(const std::string &Path) { Load(Absolute(Path), false); }

void TFileSource::Reload()
{
    const bool waiting = !FPath.empty() && Feed.Busy();
    FRetry.SetEnabled(waiting);
    if (!FPath.empty() && !waiting)
        Load(FPath, true);
}

void TFileSource::Forget()
{
    FRetry.SetEnabled(false);
    FPath.clear();
    FWatcher.Watch(std::string());
}

void TFileSource::Load(const std::string &Path, bool Quiet)
{
    TPictureRequest request;
    request.Source = this;
    request.Origin = poFile;
    request.Verb = "loading";
    request.Path = Path;
    if (Quiet)
        request.TitleNote = "not reloaded: ";
    request.Fetch = [Path](const std::atomic<bool> &cancel) { return FileSource(Path, cancel); };
    Feed.Request(std::move(request));
}

void TFileSource::Heard(const TPictureOutcome &Outcome)
{
    if (!Outcome.Shown)
        return;
    // Another picture shows now (a paste, dropped data): the file shown
    // before is no longer followed.
    if (Outcome.Source != this) {
        Forget();
        return;
    }
    if (Outcome.Path != FPath) {
        FPath = Outcome.Path;
        FWatcher.Watch(FPath);
    }
}
