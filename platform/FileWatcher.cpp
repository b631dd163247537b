// Watching one file for other programs' saves: inotify through Qt's file
// system watcher, and a settle timer so that a file is reported once written.
#include "platform/FileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <sys/stat.h>

namespace {

// What tells one state of a file from another without reading it. The inode
// changes when a new file is renamed over the old one; size and times change
// with every write.
struct TFileState {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const TFileState &Other) const
    {
        if (Exists != Other.Exists)
            return false;
        if (!Exists)
            return true;
        return Device == Other.Device && Inode == Other.Inode && Size == Other.Size &&
               Modified.tv_sec == Other.Modified.tv_sec && Modified.tv_nsec == Other.Modified.tv_nsec &&
               Changed.tv_sec == Other.Changed.tv_sec && Changed.tv_nsec == Other.Changed.tv_nsec;
    }
};

TFileState StateOf(const QString &path)
{
    TFileState state;
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return state;
    state.Exists = true;
    state.Device = info.st_dev;
    state.Inode = info.st_ino;
    state.Size = info.st_size;
    state.Modified = info.st_mtim;
    state.Changed = info.st_ctim;
    return state;
}

} // namespace

struct TFileWatcher::Impl {
    TFileWatcher *Owner = nullptr;
    QFileSystemWatcher Watcher;
    QTimer Settle;
    QString File;
    QString Folder;
    // What was last reported (or found when watching began), what the
    // latest event showed, and which inode the file watch follows.
    TFileState Reported;
    TFileState Pending;
    ino_t WatchedInode = 0;

    void Clear()
    {
        Settle.stop();
        const QStringList watched = Watcher.files() + Watcher.directories();
        if (!watched.isEmpty())
            Watcher.removePaths(watched);
        File.clear();
        Folder.clear();
        WatchedInode = 0;
    }

    // The file watch follows an inode: a file renamed over the watched one,
    // or written again after a delete, is a new inode that needs a watch of
    // its own. The folder watch is what notices it arriving.
    void FollowFile(const TFileState &state)
    {
        if (!state.Exists)
            return;
        const bool watched = Watcher.files().contains(File);
        if (watched && WatchedInode == state.Inode)
            return;
        if (watched)
            Watcher.removePath(File);
        if (Watcher.addPath(File))
            WatchedInode = state.Inode;
    }

    void Event(bool fileEvent)
    {
        ++Owner->FNotifications;
        if (File.isEmpty())
            return;
        const TFileState state = StateOf(File);
        FollowFile(state);
        // Other entries of the folder come and go too; only a change of the
        // file itself (or any event on it) starts the wait again.
        if (fileEvent || !(state == Pending)) {
            Pending = state;
            Settle.start();
        }
    }

    void Settled()
    {
        if (File.isEmpty())
            return;
        const TFileState state = StateOf(File);
        FollowFile(state);
        if (!(state == Pending)) {
            // Changed since the last event without one reaching us yet.
            Pending = state;
            Settle.start();
            return;
        }
        if (state == Reported)
            return;
        Reported = state;
        ++Owner->FReports;
        if (Owner->FOnChange)
            Owner->FOnChange();
    }
};

TFileWatcher::TFileWatcher() : P(new Impl)
{
    P->Owner = this;
    P->Settle.setSingleShot(true);
    // A coarse timer may fire 5% early, and the settle time is a promise.
    P->Settle.setTimerType(Qt::PreciseTimer);
    P->Settle.setInterval(FSettleMs);
    QObject::connect(&P->Watcher, &QFileSystemWatcher::fileChanged, [this](const QString &) { P->Event(true); });
    QObject::connect(&P->Watcher, &QFileSystemWatcher::directoryChanged,
                     [this](const QString &) { P->Event(false); });
    QObject::connect(&P->Settle, &QTimer::timeout, [this] { P->Settled(); });
}

TFileWatcher::~TFileWatcher()
{
    P->Clear();
    delete P;
}

void TFileWatcher::Watch(const std::string &Path)
{
    P->Clear();
    FPath = Path;
    if (Path.empty())
        return;
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(Path)));
    P->File = info.absoluteFilePath();
    P->Folder = info.absolutePath();
    P->Watcher.addPath(P->Folder);
    P->Reported = P->Pending = StateOf(P->File);
    P->FollowFile(P->Reported);
}

bool TFileWatcher::Settling() const { return P->Settle.isActive(); }

void TFileWatcher::SetSettleMs(int Value)
{
    FSettleMs = Value < 0 ? 0 : Value;
    P->Settle.setInterval(FSettleMs);
}
