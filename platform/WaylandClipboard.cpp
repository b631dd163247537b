// The Wayland clipboard off the user-interface thread: a data-control device on a queue of its
// own over the toolkit's connection, dispatched by a thread of its own, read through pipes.
#include "platform/WaylandClipboard.h"

#ifdef TT_HAVE_WAYLAND

#include <QCoreApplication>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>

// Made from platform/protocols/ at build time, in the build folder.
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include "platform/UiThread.h"

namespace {

// Follows the compositor's clipboard selection and reads its contents without needing the
// toolkit's event loop. Start binds the protocol objects on a private queue and then starts a
// thread that dispatches it; the handlers record each offer and its types, then which offer is
// selected. Types and Read look at that record under Lock from the caller's thread, while
// listeners are told through Poster on the user-interface thread. Stop must run before the object
// is deleted, since the thread and the posted work both use it.
class TDeviceClipboard final : public TWaylandClipboard {
public:
    // On the user-interface thread. False when the compositor offers no
    // seat or no data-control protocol.
    bool Start(wl_display *display);
    // Ends the thread and lets go of every object, while the connection is
    // still there.
    void Stop();

    std::vector<std::string> Types() const override;
    bool Read(const std::string &Type, std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel,
              uint64_t Limit) override;
    int Listen(std::function<void()> Listener) override;
    void Unlisten(int Number) override;

private:
    void Dispatch();
    void Announced(void *offer);
    void Offered(void *offer, const char *type);
    void Selected(void *offer);
    // Under Lock.
    void Forget(void *offer);
    void Changed();

    static const wl_registry_listener RegistryListener;
    static const zwlr_data_control_device_v1_listener ControlDeviceListener;
    static const zwlr_data_control_offer_v1_listener ControlOfferListener;

    wl_display *Display = nullptr;
    wl_event_queue *Queue = nullptr;
    wl_registry *Registry = nullptr;
    wl_seat *Seat = nullptr;
    zwlr_data_control_manager_v1 *ControlManager = nullptr;
    zwlr_data_control_device_v1 *ControlDevice = nullptr;

    // Guards Offers and Selection, which the dispatching thread changes while other threads read
    // them.
    mutable std::mutex Lock;
    // Every offer announced and not yet destroyed, with its types so far.
    std::map<void *, std::vector<std::string>> Offers;
    // The offer now on the clipboard, null when there is none. It is compared and looked up as a
    // key in Offers, which holds its types.
    void *Selection = nullptr;

    std::thread Thread;
    // An eventfd that wakes the dispatching thread from poll; -1 while there is none.
    int StopSignal = -1;
    TUiThreadPoster Poster;
    // On the user-interface thread only.
    std::map<int, std::function<void()>> Listeners;
    // Counts up and is not reused, so an old number cannot remove a newer listener.
    int NextNumber = 1;
};

// The one instance, and whether it was tried already.
TDeviceClipboard *Instance = nullptr;
// Set once a Wayland application is found, so a failed start is remembered and not repeated on
// each call.
bool Tried = false;

void StopInstance()
{
    if (Instance) {
        Instance->Stop();
        delete Instance;
        Instance = nullptr;
    }
}

const wl_registry_listener TDeviceClipboard::RegistryListener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
        auto *self = static_cast<TDeviceClipboard *>(data);
        const std::string what = interface;
        // Version 1 of each is enough: the selection and its types.
        if (what == wl_seat_interface.name && !self->Seat)
            self->Seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (what == zwlr_data_control_manager_v1_interface.name && !self->ControlManager)
            self->ControlManager = static_cast<zwlr_data_control_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    },
    [](void *, wl_registry *, uint32_t) {},
};

const zwlr_data_control_offer_v1_listener TDeviceClipboard::ControlOfferListener = {
    [](void *data, zwlr_data_control_offer_v1 *offer, const char *type) {
        static_cast<TDeviceClipboard *>(data)->Offered(offer, type);
    },
};

const zwlr_data_control_device_v1_listener TDeviceClipboard::ControlDeviceListener = {
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        // The compositor sends an offer's types right after announcing it, so the listener has to
        // be attached here, before the next event is dispatched.
        zwlr_data_control_offer_v1_add_listener(offer, &ControlOfferListener, data);
        static_cast<TDeviceClipboard *>(data)->Announced(offer);
    },
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        static_cast<TDeviceClipboard *>(data)->Selected(offer);
    },
    [](void *data, zwlr_data_control_device_v1 *device) {
        // The compositor dropped the device (the seat went): no selection
        // is seen any more.
        auto *self = static_cast<TDeviceClipboard *>(data);
        zwlr_data_control_device_v1_destroy(device);
        // Cleared so that Stop does not destroy the device a second time.
        self->ControlDevice = nullptr;
        // Forgets the last offer and tells the listeners, as for an emptied clipboard.
        self->Selected(nullptr);
    },
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        // The primary selection is not the clipboard.
        auto *self = static_cast<TDeviceClipboard *>(data);
        // This offer was announced like any other and so is in Offers; dropping it here keeps the
        // map from growing with each primary selection.
        const std::lock_guard<std::mutex> lock(self->Lock);
        if (offer && offer != self->Selection)
            self->Forget(offer);
    },
};

bool TDeviceClipboard::Start(wl_display *display)
{
    Display = display;
    Queue = wl_display_create_queue(Display);
    // The registry, and so every object made from it, on this queue: the
    // toolkit's thread never dispatches these events, this one's does.
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(Display));
    // New objects inherit their parent's queue. Setting it on a wrapper leaves the toolkit's own
    // display object alone and gives the registry no moment on the default queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), Queue);
    Registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(Registry, &RegistryListener, this);
    // One round trip brings the list of globals, and the registry handler binds Seat and
    // ControlManager during it, here on the calling thread.
    if (wl_display_roundtrip_queue(Display, Queue) < 0)
        return false;
    if (!Seat || !ControlManager)
        return false;
    ControlDevice = zwlr_data_control_manager_v1_get_data_device(ControlManager, Seat);
    zwlr_data_control_device_v1_add_listener(ControlDevice, &ControlDeviceListener, this);
    StopSignal = eventfd(0, EFD_CLOEXEC);
    if (StopSignal < 0)
        return false;
    wl_display_flush(Display);
    // Last, when everything Dispatch uses exists; from here on the queue's events are handled on
    // that thread.
    Thread = std::thread([this] { Dispatch(); });
    return true;
}

void TDeviceClipboard::Dispatch()
{
    const int connection = wl_display_get_fd(Display);
    for (;;) {
        // Preparing to read fails while events are still queued, so those are dispatched first.
        // Otherwise poll could sleep with work already waiting.
        while (wl_display_prepare_read_queue(Display, Queue) != 0)
            if (wl_display_dispatch_queue_pending(Display, Queue) < 0)
                return;
        // Sends what the handlers requested, such as destroyed offers, before sleeping.
        wl_display_flush(Display);
        pollfd fds[2] = {{connection, POLLIN, 0}, {StopSignal, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(Display) < 0)
                return;
        } else {
            // A prepared read must end in a read or a cancel; left open, it would block other
            // threads reading the same connection, the toolkit's among them.
            wl_display_cancel_read(Display);
        }
        // Looked at only after the read is finished or cancelled, so leaving here holds nobody up.
        if (ready > 0 && ((fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP))))
            return;
        // A signal only interrupts the wait and the loop goes round again; other errors end the
        // thread.
        if (ready < 0 && errno != EINTR)
            return;
        if (wl_display_dispatch_queue_pending(Display, Queue) < 0)
            return;
    }
}

// The order matters: the poster closes first so that no listener runs any more, the thread ends
// before the objects it uses are destroyed, and the queue goes after the objects attached to it.
// Each step checks what exists, so this also clears up after a Start that failed halfway.
void TDeviceClipboard::Stop()
{
    Poster.Close();
    if (Thread.joinable()) {
        // An eventfd takes exactly 8 bytes, and a count above zero makes it readable.
        const uint64_t one = 1;
        if (write(StopSignal, &one, sizeof(one)) != sizeof(one))
            Thread.detach();
        else
            Thread.join();
    }
    if (StopSignal >= 0)
        close(StopSignal);
    StopSignal = -1;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        while (!Offers.empty())
            Forget(Offers.begin()->first);
        Selection = nullptr;
    }
    if (ControlDevice)
        zwlr_data_control_device_v1_destroy(ControlDevice);
    if (ControlManager)
        zwlr_data_control_manager_v1_destroy(ControlManager);
    if (Seat)
        wl_seat_destroy(Seat);
    if (Registry)
        wl_registry_destroy(Registry);
    ControlDevice = nullptr;
    ControlManager = nullptr;
    Seat = nullptr;
    Registry = nullptr;
    if (Queue) {
        // Sends the destroy requests just made while the connection is still there.
        wl_display_flush(Display);
        wl_event_queue_destroy(Queue);
        Queue = nullptr;
    }
}

void TDeviceClipboard::Announced(void *offer)
{
    const std::lock_guard<std::mutex> lock(Lock);
    // Makes an entry with no types yet; Offered fills it in as they arrive.
    Offers[offer];
}

void TDeviceClipboard::Offered(void *offer, const char *type)
{
    const std::lock_guard<std::mutex> lock(Lock);
    // Types for an offer already forgotten are ignored, not given a new entry.
    auto found = Offers.find(offer);
    if (found != Offers.end() && type)
        found->second.emplace_back(type);
}

void TDeviceClipboard::Selected(void *offer)
{
    {
        const std::lock_guard<std::mutex> lock(Lock);
        // The replaced offer is of no more use. The same offer selected again is kept, since
        // forgetting it would leave Selection pointing at a destroyed object.
        if (Selection && Selection != offer)
            Forget(Selection);
        Selection = offer;
    }
    // Outside the braces, so Lock is free again before the poster takes its own lock.
    Changed();
}

void TDeviceClipboard::Forget(void *offer)
{
    // Record and protocol object go together, so an offer found in Offers under Lock can still be
    // used.
    Offers.erase(offer);
    zwlr_data_control_offer_v1_destroy(static_cast<zwlr_data_control_offer_v1 *>(offer));
}

void TDeviceClipboard::Changed()
{
    // Runs later on the user-interface thread, where Listeners may be touched without a lock.
    // Capturing this is sound because Stop closes the poster, which drops work still queued.
    Poster.Post([this] {
        // A listener may unlisten itself.
        const auto listeners = Listeners;
        for (const auto &listener : listeners)
            listener.second();
    });
}

std::vector<std::string> TDeviceClipboard::Types() const
{
    const std::lock_guard<std::mutex> lock(Lock);
    if (!Selection)
        return {};
    auto found = Offers.find(Selection);
    return found == Offers.end() ? std::vector<std::string>() : found->second;
}

// Blocks the calling thread until the owner has sent everything, Cancel is set, Limit is passed or
// an error occurs. Bytes holds the whole content on true and is empty on false.
bool TDeviceClipboard::Read(const std::string &Type, std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel,
                            uint64_t Limit)
{
    Bytes.clear();
    int fds[2] = {-1, -1};
    {
        // Held until the request is sent, so the dispatching thread cannot destroy the offer in
        // between. The slow transfer below runs without it.
        const std::lock_guard<std::mutex> lock(Lock);
        auto found = Selection ? Offers.find(Selection) : Offers.end();
        if (found == Offers.end() ||
            std::find(found->second.begin(), found->second.end(), Type) == found->second.end())
            return false;
        // Close-on-exec matters for the writing end: a child process holding a copy would keep the
        // end of the data from showing.
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        zwlr_data_control_offer_v1_receive(static_cast<zwlr_data_control_offer_v1 *>(Selection), Type.c_str(),
                                           fds[1]);
        // Without this the request could sit in the buffer while the loop below waits for an
        // answer.
        wl_display_flush(Display);
    }
    // The owner has its own copy of the writing end now.
    close(fds[1]);
    bool complete = false;
    uint8_t chunk[65536];
    while (!Cancel) {
        pollfd fd = {fds[0], POLLIN, 0};
        // Wakes every 100 ms even without data, so Cancel is noticed when the owner sends nothing.
        const int ready = poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = read(fds[0], chunk, sizeof(chunk));
        // Zero bytes means every writing end is closed, the only sign that the content is whole.
        if (got == 0) {
            complete = true;
            break;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            break;
        }
        // Checked before appending, so Bytes never exceeds Limit: with a Limit of 100000 and 65536
        // bytes held, a further 40000 would make 105536 and the read fails. Exactly Limit is
        // accepted.
        if (uint64_t(Bytes.size()) + uint64_t(got) > Limit)
            break;
        Bytes.insert(Bytes.end(), chunk, chunk + got);
    }
    close(fds[0]);
    if (!complete || Cancel || Bytes.empty()) {
        Bytes.clear();
        return false;
    }
    return true;
}

int TDeviceClipboard::Listen(std::function<void()> Listener)
{
    // Listeners has no lock, so this and Unlisten belong on the user-interface thread. The new
    // listener hears of later changes, not of the present selection.
    const int number = NextNumber++;
    Listeners[number] = std::move(Listener);
    return number;
}

void TDeviceClipboard::Unlisten(int Number) { Listeners.erase(Number); }

} // namespace

// Makes the shared instance on the first call that finds a Wayland application, and returns the
// same result from then on, null included.
TWaylandClipboard *TWaylandClipboard::Get()
{
    if (Tried)
        return Instance;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Leaves Tried unset, so a call made before the application object exists does not rule out a
    // later one.
    if (!app || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    Tried = true;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return nullptr;
    auto *clipboard = new TDeviceClipboard;
    if (!clipboard->Start(display)) {
        // Start leaves what it had already made in place when it fails, and the class has no
        // destructor to release it.
        clipboard->Stop();
        delete clipboard;
        return nullptr;
    }
    Instance = clipboard;
    // Before the toolkit closes the connection.
    qAddPostRoutine(StopInstance);
    return Instance;
}

#else

// Built without Wayland support, callers get the same null as on a desktop that lacks the
// protocol.
TWaylandClipboard *TWaylandClipboard::Get() { return nullptr; }

#endif
