#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <mutex>

struct TUiThreadPoster::Shared {
    // Read by the queued work on the UI thread, set there by Close; Post
    // reads it from other threads.
    std::atomic<bool> Closed{false};
    // Posting and closing do not overlap, so no work slips in after Close
    // has returned.
    std::mutex Lock;
};

TUiThreadPoster::TUiThreadPoster() : S(std::make_shared<Shared>()) {}

TUiThreadPoster::~TUiThreadPoster() { Close(); }

bool TUiThreadPoster::Post(std::function<void()> Work)
{
    const std::lock_guard<std::mutex> lock(S->Lock);
    QCoreApplication *app = QCoreApplication::instance();
    if (S->Closed || !app)
        return false;
    std::shared_ptr<Shared> shared = S;
    QMetaObject::invokeMethod(
        app,
        [shared, work = std::move(Work)] {
            if (!shared->Closed)
                work();
        },
        Qt::QueuedConnection);
    return true;
}

void TUiThreadPoster::Close()
{
    const std::lock_guard<std::mutex> lock(S->Lock);
    S->Closed = true;
}
