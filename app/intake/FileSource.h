// The picture file as a source of the feed: open, watch and reload on save, reload problems put
// in the title rather than a box so an artist saving often is never interrupted.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureFeed.h"
#include "platform/FileWatcher.h"
#include "toolkit/Timer.h"


// The fetch step of a file load: the file's bytes, read on the worker.
// A file that cannot be read ends it as isUnreachable, with the system's
// error number in the source's Error. A file too large to hold any picture the
// decoders take is refused unread (isTooLarge).
TIntakeSource FileSource(const std::string &Path, const std::atomic<bool> &Cancel);

// The picture file the window shows, and its live reload. Opening a file
// applies the paste's rules and says what is wrong in a message box; once a
// file shows, it is watched, and every save reloads it by itself. A reload
// that fails keeps the last good picture and says why in the title
// ("not reloaded: REASON") rather than in a box, so that an artist saving
// every minute is never interrupted; the next good save clears it.
class TFileSource {
public:
    explicit TFileSource(CPictureFeed &Feed);
    TFileSource(const TFileSource &) = delete;
    TFileSource &operator=(const TFileSource &) = delete;

    // Loads the file; relative paths are taken from the current folder.
    void Open(const std::string &Path);
    // Loads the file shown again, quietly. While another picture is under
    // way (a paste, an open), the reload waits for it rather than superseding
    // it: what the user asked for is never dropped for a save.
    void Reload();
    // Something else (a paste) shows now: the file is no longer followed.
    void Forget();

    // The file shown and followed, absolute; empty when there is none.
    const std::string &Path() const { return FPath; }
    TFileWatcher &Watcher() { return FWatcher; }

private:
    // A problem of an open goes to a box, of a reload (Quiet) to the title.
    void Load(const std::string &Path, bool Quiet);
    // The feed's outcomes: the file shown is followed; another picture shown
    // ends the following.
    void Heard(const TPictureOutcome &Outcome);

    CPictureFeed &Feed;
    std::string FPath;
    TFileWatcher FWatcher;
    // Asks again, while a reload waits for other work to finish.
    TTimer FRetry{nullptr};
};
