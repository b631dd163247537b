// The Wayland clipboard read off the user-interface thread through the data-control protocol: a
// device of the program's own on the toolkit's connection, its events on a thread of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The clipboard of the program's seat on Wayland, where the compositor offers
// the wlroots data-control protocol (sway and the other wlroots
// compositors): every new selection is seen whether or not a window of the
// program has the keyboard focus. Its events come on a thread of its own,
// and its bytes are read through a pipe on whichever thread asks, so a large
// picture or a slow owner never holds up the window.
//
// Without data-control (weston, GNOME) there is none, and the toolkit's own
// clipboard is read, on the window's thread: the window waits while the
// bytes come, and the toolkit gives up on an owner silent for a second. No
// sound way moves that read off the thread with what Debian 12 ships:
// - a second plain data device beside the toolkit's cannot work, as weston
//   hands a selection's bytes only to the offer it made last for a client,
//   which is the toolkit's, and sends drags to the device made last, which
//   would take the drops from the toolkit;
// - the toolkit's own offer, which could be asked for its bytes on the
//   window's thread and its pipe drained on a worker, is reachable only
//   through the private headers of Qt's Wayland client, which Debian does not
//   ship for Qt 6;
// - the toolkit's data read on a worker races its owner: the toolkit
//   destroys it on the window's thread at the next selection.
// The standard successor of the wlroots protocol, ext-data-control, is not
// in Debian 12's wayland-protocols.
class TWaylandClipboard {
public:
    // The program's Wayland clipboard, made at the first call (on the
    // user-interface thread, with the toolkit's application running); null
    // outside Wayland, or when the compositor offers no data-control.
    static TWaylandClipboard *Get();

    // The MIME types the current selection offers, in its owner's order;
    // empty when there is none.
    virtual std::vector<std::string> Types() const = 0;
    // Reads the current selection's bytes of Type, on any thread. False
    // when there is no selection or it lacks the type, when the owner sends
    // nothing or more than Limit bytes, or when Cancel becomes true (looked
    // at every 100 ms while the owner is silent).
    virtual bool Read(const std::string &Type, std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel,
                      uint64_t Limit) = 0;
    // Runs Listener on the user-interface thread at every new selection;
    // the number returned ends it with Unlisten.
    virtual int Listen(std::function<void()> Listener) = 0;
    virtual void Unlisten(int Number) = 0;

protected:
    virtual ~TWaylandClipboard() = default;
};
