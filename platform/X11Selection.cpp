// An xcb reader for the CLIPBOARD selection on its own connection, with incremental (INCR) transfers,
// a timeout for owners that stop answering, and cancellation.
#include "platform/X11Selection.h"

#ifdef TT_HAVE_XCB
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

template <class T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t *c, const std::string &name)
{
    TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class TSelectionReader {
public:
    TSelectionReader(const std::atomic<bool> &cancel, int timeoutMs) : Cancel(cancel), TimeoutMs(timeoutMs) {}
    ~TSelectionReader()
    {
        if (C) {
            if (Window)
                xcb_destroy_window(C, Window);
            xcb_disconnect(C);
        }
    }

    bool Read(const std::string &target, std::vector<uint8_t> &bytes)
    {
        C = xcb_connect(nullptr, nullptr);
        if (!C || xcb_connection_has_error(C))
            return false;
        const xcb_setup_t *setup = xcb_get_setup(C);
        xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        if (!screen)
            return false;
        Window = xcb_generate_id(C);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(C, XCB_COPY_FROM_PARENT, Window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const xcb_atom_t clipboard = Atom(C, "CLIPBOARD"), type = Atom(C, target), incr = Atom(C, "INCR");
        Property = Atom(C, "TT_SELECTION_DATA");
        if (!clipboard || !type || !incr || !Property)
            return false;
        xcb_convert_selection(C, Window, clipboard, type, Property, XCB_CURRENT_TIME);
        xcb_flush(C);

        xcb_atom_t delivered = XCB_ATOM_NONE;
        if (!WaitFor([&](xcb_generic_event_t *e) {
                if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                    return false;
                delivered = reinterpret_cast<xcb_selection_notify_event_t *>(e)->property;
                return true;
            }))
            return false;
        if (delivered == XCB_ATOM_NONE)
            return false; // the owner refused the type

        xcb_atom_t valueType = XCB_ATOM_NONE;
        std::vector<uint8_t> first;
        if (!TakeProperty(first, valueType))
            return false;
        if (valueType != incr) {
            bytes = std::move(first);
            return true;
        }
        // Incremental: the first value is a lower bound of the size; the
        // owner sends each further piece once the last one is taken, and
        // an empty piece ends it. Deleting the property asked for the first.
        if (first.size() >= 4) {
            uint32_t hint = 0;
            std::memcpy(&hint, first.data(), 4);
            bytes.reserve(hint);
        }
        for (;;) {
            if (!WaitFor([&](xcb_generic_event_t *e) {
                    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                        return false;
                    auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                    return notify->atom == Property && notify->state == XCB_PROPERTY_NEW_VALUE;
                }))
                return false;
            std::vector<uint8_t> piece;
            if (!TakeProperty(piece, valueType))
                return false;
            if (piece.empty())
                return true;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }

private:
    // Reads and deletes the property in whole (deleting asks an incremental
    // owner for its next piece).
    bool TakeProperty(std::vector<uint8_t> &value, xcb_atom_t &type)
    {
        TReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(C, xcb_get_property(C, 1, Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF),
                                   nullptr),
            &std::free);
        xcb_flush(C);
        if (!reply)
            return false;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        const auto *data = static_cast<const uint8_t *>(xcb_get_property_value(reply.get()));
        value.assign(data, data + (length > 0 ? length : 0));
        return true;
    }

    // Handles events until Match takes one; false on cancel, on an
    // error of the connection, or after TimeoutMs without the event.
    template <class TMatch> bool WaitFor(TMatch match)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(C)) {
                const bool matched = match(event);
                std::free(event);
                if (matched)
                    return true;
            }
            if (xcb_connection_has_error(C) || Cancel.load() || std::chrono::steady_clock::now() >= deadline)
                return false;
            // Short waits, so a cancel is seen promptly.
            pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
            poll(&fd, 1, 20);
        }
    }

    const std::atomic<bool> &Cancel;
    int TimeoutMs;
    xcb_connection_t *C = nullptr;
    xcb_window_t Window = 0;
    xcb_atom_t Property = XCB_ATOM_NONE;
};

} // namespace

bool ReadX11Selection(const std::string &Target, std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel,
                      int TimeoutMs)
{
    Bytes.clear();
    TSelectionReader reader(Cancel, TimeoutMs);
    if (reader.Read(Target, Bytes))
        return true;
    Bytes.clear();
    Bytes.shrink_to_fit();
    return false;
}

#else

bool ReadX11Selection(const std::string &, std::vector<uint8_t> &Bytes, const std::atomic<bool> &, int)
{
    Bytes.clear();
    return false;
}

#endif
