#include "app/intake/FileSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/intake/PictureHost.h"
#include "app/intake/PictureProblem.h"
#include "toolkit/Bitmap.h"
#include "toolkit/FileSystem.h"
#include "toolkit/MessageBox.h"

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

std::string FileNameOf(const std::string &path) { return std::filesystem::path(path).filename().string(); }

} // namespace

TIntakeSource FileSource(const std::string &Path, const std::atomic<bool> &Cancel, int &Error)
{
    TIntakeSource source;
    Error = 0;
    auto unreachable = [&] {
        Error = errno ? errno : EIO;
        source.Status = isUnreachable;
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

TFileSource::TFileSource(TPictureHost &host) : Host(host)
{
    FWatcher.SetOnChange([this] { Reload(); });
    FRetry.SetEnabled(false);
    FRetry.SetInterval(20);
    FRetry.SetOnTimer([this](TObject *) { Reload(); });
}

void TFileSource::Open(const std::string &Path) { Load(Absolute(Path), false); }

void TFileSource::Reload()
{
    const bool waiting = !FPath.empty() && Host.PictureBusy();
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
    auto error = std::make_shared<int>(0);
    TIntakeRequest request;
    request.Fetch = [Path, error](const std::atomic<bool> &cancel) { return FileSource(Path, cancel, *error); };
    request.Done = [this, Path, Quiet, error](TIntakeResult &result) { Loaded(Path, Quiet, *error, result); };
    if (!Host.StartPicture(std::move(request), "loading"))
        Report("Failed to load the picture", Quiet);
}

void TFileSource::Report(const std::string &Problem, bool Quiet)
{
    if (!Quiet) {
        ShowMessage(Problem);
        return;
    }
    Host.TitlePieces().Problem = "not reloaded: " + Problem;
    Host.TitleChanged();
}

void TFileSource::Loaded(const std::string &Path, bool Quiet, int Error, TIntakeResult &Result)
{
    const int width = Result.Width, height = Result.Height;
    const std::string problem = Error ? ReadProblem(Error) : Host.TakeResult(Result, poFile);
    if (!problem.empty()) {
        Report(problem, Quiet);
        return;
    }
    TWindowTitle &title = Host.TitlePieces();
    title.FileName = FileNameOf(Path);
    title.Width = width;
    title.Height = height;
    title.Problem.clear();
    Host.TitleChanged();
    if (Path != FPath) {
        FPath = Path;
        FWatcher.Watch(Path);
    }
}
