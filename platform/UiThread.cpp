// Posts work to the UI thread as custom Qt events, so worker threads never become known to the
// toolkit, and drops work still queued once the poster is closed.
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace {

// One piece of work, carried to the UI thread by the toolkit's event queue.
// Posting an event names only the receiver's thread, so a worker thread
// that posts never becomes known to the toolkit (which would keep
// per-thread state for it that outlives the thread).
class TWorkEvent : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    explicit TWorkEvent(std::function<void()> work) : QEvent(Kind()), Work(std::move(work)) {}
    std::function<void()> Work;
};

class TWorkReceiver : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent *e) override
    {
        if (e->type() != TWorkEvent::Kind())
            return QObject::event(e);
        static_cast<TWorkEvent *>(e)->Work();
        return true;
    }
};

} // namespace

struct TUiThreadPoster::Shared {
    // Read by the queued work on the UI thread, set there by Close; Post
    // reads it from other threads.
    std::atomic<bool> Closed{false};
    // Posting and closing do not overlap, so no work slips in after Close
    // has returned.
    std::mutex Lock;
    // Lives on the UI thread, owned by the application object.
    QPointer<TWorkReceiver> Receiver;
};

TUiThreadPoster::TUiThreadPoster() : S(std::make_shared<Shared>())
{
    if (QCoreApplication *app = QCoreApplication::instance())
        S->Receiver = new TWorkReceiver(app);
}

TUiThreadPoster::~TUiThreadPoster() { Close(); }

bool TUiThreadPoster::Post(std::function<void()> Work)
{
    const std::lock_guard<std::mutex> lock(S->Lock);
    if (S->Closed || !S->Receiver)
        return false;
    std::shared_ptr<Shared> shared = S;
    QCoreApplication::postEvent(S->Receiver.data(), new TWorkEvent([shared, work = std::move(Work)] {
                                    if (!shared->Closed)
                                        work();
                                }));
    return true;
}

void TUiThreadPoster::Close()
{
    const std::lock_guard<std::mutex> lock(S->Lock);
    if (S->Closed)
        return;
    S->Closed = true;
    // Later, not now: Close may run inside a piece of work this receiver is
    // delivering. Work still queued finds Closed set and does nothing.
    if (S->Receiver)
        S->Receiver->deleteLater();
}
