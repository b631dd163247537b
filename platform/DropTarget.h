// Dropping files or picture data onto a window, with the handler run after the drop completes, and a
// way for tests to deliver a drop through the toolkit's own events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TWinControl;

// What was dropped onto a window: files (from a file manager) or picture
// data (from a browser or an editor).
struct TDrop {
    // The local files named, in the order given.
    std::vector<std::string> Files;
    // Picture data itself, and its type ("image/png", ...), when no file
    // was named.
    std::string ImageType;
    std::vector<uint8_t> ImageData;
};

using TDropEvent = std::function<void(const TDrop &Drop)>;

// Makes Control's window take drops of local files and of picture data of a
// type the toolkit decodes; anything else is refused while it is dragged
// over. OnDrop runs from the event loop just after the drop has completed,
// so the program that dragged is never kept waiting by what it does (a
// message box, a long load). An empty handler stops taking drops. Makes the
// window if it does not exist yet.
void SetDropTarget(TWinControl *Control, TDropEvent OnDrop);

// The local files a text/uri-list names: file: URLs with no host or the
// host "localhost", percent-decoded. Comment lines, other schemes and files
// on other hosts are left out.
std::vector<std::string> LocalFilesOfUriList(const std::string &UriList);

// Test support: drops Data of the MIME type onto the middle of Control,
// through the toolkit's drag-and-drop events on its top-level window, as the
// window system delivers a drop (enter, then drop). True when the window
// took the drop. The handler runs from the event loop afterwards.
bool DeliverDrop(TWinControl *Control, const std::string &MimeType, const std::string &Data);
