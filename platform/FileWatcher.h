// TFileWatcher: one file followed through the saves of other programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Watches one file for changes made by other programs, however they save:
// writing the file in place, writing a new file and renaming it over the old
// one, or deleting the file and writing it again. OnChange runs on the
// user-interface thread once the file has changed and then stayed as it is
// for the settle time, so that a file still being written is never reported
// halfway; a burst of writes gives one report. A file that disappears is
// reported too (when it stays away for the settle time), and again when it
// comes back.
class TFileWatcher {
public:
    TFileWatcher();
    ~TFileWatcher();
    TFileWatcher(const TFileWatcher &) = delete;
    TFileWatcher &operator=(const TFileWatcher &) = delete;

    // Starts watching Path in place of the file watched so far; the file as
    // it is now counts as seen. An empty path stops watching.
    void Watch(const std::string &Path);
    const std::string &Path() const { return FPath; }

    // How long the file must stay unchanged before it is reported; 100 ms
    // unless set.
    void SetSettleMs(int Value);
    int SettleMs() const { return FSettleMs; }

    void SetOnChange(std::function<void()> Value) { FOnChange = std::move(Value); }

    // What the watcher has done so far, so that a caller (a test) can wait
    // for it rather than for a time: the notifications of the system it has
    // handled (about the file or its folder, whatever they were), the
    // changes it has reported, and whether a change is waiting out the
    // settle time now.
    uint64_t Notifications() const { return FNotifications; }
    uint64_t Reports() const { return FReports; }
    bool Settling() const;

private:
    struct Impl;
    Impl *P;
    std::string FPath;
    int FSettleMs = 100;
    std::function<void()> FOnChange;
    uint64_t FNotifications = 0;
    uint64_t FReports = 0;
};
