// Waiting for a TFileWatcher to have caught up with the file system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileWatcher.h"
#include "support/EventWait.h"
#include "support/TempFolder.h"

// Waits until Watcher has handled every notification about Folder (the
// watched file's folder) up to this call and has no change waiting out the
// settle time; false when that takes longer than TimeoutMs. A new file made
// in the folder marks the point: the system queues notifications in order
// and the watcher reads all that are queued at once, so the first one it
// counts after the mark was made comes with everything before it.
inline bool WaitUntilQuiet(const TFileWatcher &Watcher, const TTempFolder &Folder, int TimeoutMs = 10000)
{
    static int marks = 0;
    const uint64_t before = Watcher.Notifications();
    Folder.Write(".mark-" + std::to_string(++marks), "");
    return WaitUntil([&] { return Watcher.Notifications() > before && !Watcher.Settling(); }, TimeoutMs);
}
