// The GL worker: a QThread that makes and owns a sharing QOpenGLContext on an offscreen surface,
// with a queue of tasks run in order with that context current; one per share group when shared.
#include "platform/WorkerGL.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

std::atomic<bool> CWorkerGL::RefuseContexts{false};

struct CWorkerGL::Impl {
    std::unique_ptr<QOffscreenSurface> Surface;
    // Made by the caller, used by the worker only; the worker's own context
    // is made and destroyed there.
    QOpenGLContext *ShareWith = nullptr;
    QSurfaceFormat Format;
    QThread *Thread = nullptr;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Tasks;
    bool Stopping = false;
    bool Started = false;
    std::atomic<bool> Ready{false};
    std::atomic<bool> Failed{false};
    // Written before Failed is set, read after it is seen.
    std::string Error;

    // Makes the context on the worker: the window's thread goes on drawing
    // meanwhile (making a context can take a driver tens of milliseconds,
    // and some make one current of their own on the way).
    std::unique_ptr<QOpenGLContext> MakeContext()
    {
        if (RefuseContexts) {
            Error = "no worker context (refused for a test)";
            return nullptr;
        }
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(Format);
        context->setShareContext(ShareWith);
        if (!context->create() || context->shareContext() != ShareWith) {
            Error = "the driver cannot make a GL context that shares the window's textures";
            return nullptr;
        }
        if (!context->makeCurrent(Surface.get())) {
            Error = "the worker's GL context cannot be made current";
            return nullptr;
        }
        return context;
    }

    void Loop()
    {
        // Not lowered like the decoder's: its tasks are short and paced by
        // the decoder, and a picture the window waits for should not wait
        // behind every other program's work as well.
        if (RefuseContexts) {
            // As a driver that takes its time and then refuses: work has
            // been sent by then.
            std::unique_lock<std::mutex> lock(Lock);
            Wake.wait(lock, [this] { return Stopping || !Tasks.empty(); });
        }
        std::unique_ptr<QOpenGLContext> context = MakeContext();
        if (context)
            Ready = true;
        else
            Failed = true;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(Lock);
                Wake.wait(lock, [this] { return Stopping || !Tasks.empty(); });
                if (Tasks.empty())
                    break;
                task = std::move(Tasks.front());
                Tasks.pop_front();
            }
            task();
        }
        Ready = false;
        if (context)
            context->doneCurrent();
    }
};

CWorkerGL::CWorkerGL() : P(std::make_unique<Impl>()) {}

CWorkerGL::~CWorkerGL() { Stop(); }

std::shared_ptr<CWorkerGL> CWorkerGL::Shared(std::string &Problem)
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current) {
        Problem = "no GL context is current to share with";
        return nullptr;
    }
    // By share group: every context in it sees the worker's textures. A
    // group lives while any of its contexts does, the worker's included,
    // so a key cannot be taken over by another group while its worker is
    // alive.
    static std::map<const QOpenGLContextGroup *, std::weak_ptr<CWorkerGL>> workers;
    for (auto it = workers.begin(); it != workers.end();)
        it = it->second.expired() ? workers.erase(it) : std::next(it);
    std::weak_ptr<CWorkerGL> &slot = workers[current->shareGroup()];
    std::shared_ptr<CWorkerGL> worker = slot.lock();
    if (worker && worker->Running())
        return worker;
    worker = std::make_shared<CWorkerGL>();
    if (!worker->Start()) {
        Problem = worker->Error();
        workers.erase(current->shareGroup());
        return nullptr;
    }
    slot = worker;
    return worker;
}

bool CWorkerGL::Start()
{
    Stop();
    QOpenGLContext *shared = QOpenGLContext::currentContext();
    if (!shared) {
        P->Error = "no GL context is current to share with";
        return false;
    }
    // The surface belongs to the user-interface thread on some platforms
    // (a hidden window); it is cheap next to the context.
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(shared->format());
    surface->create();
    if (!surface->isValid()) {
        P->Error = "no offscreen surface for a worker's GL context";
        return false;
    }
    P->Surface = std::move(surface);
    P->ShareWith = shared;
    P->Format = shared->format();
    P->Stopping = false;
    P->Ready = false;
    P->Failed = false;
    P->Error.clear();
    P->Thread = QThread::create([impl = P.get()] { impl->Loop(); });
    P->Thread->start();
    P->Started = true;
    return true;
}

bool CWorkerGL::Running() const { return P->Started && !P->Failed; }

bool CWorkerGL::Ready() const { return P->Ready; }

bool CWorkerGL::Failed() const { return P->Failed; }

const std::string &CWorkerGL::Error() const
{
    static const std::string none;
    return P->Failed || !P->Started ? P->Error : none;
}

bool CWorkerGL::Post(std::function<void()> Task)
{
    {
        const std::lock_guard<std::mutex> lock(P->Lock);
        if (!P->Started || P->Stopping)
            return false;
        P->Tasks.push_back(std::move(Task));
    }
    P->Wake.notify_one();
    return true;
}

bool CWorkerGL::Run(std::function<void()> Task)
{
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    if (!Post([&] {
            Task();
            done.set_value();
        }))
        return false;
    ran.wait();
    return true;
}

void CWorkerGL::Stop()
{
    if (!P->Thread)
        return;
    {
        const std::lock_guard<std::mutex> lock(P->Lock);
        P->Stopping = true;
    }
    P->Wake.notify_all();
    P->Thread->wait();
    delete P->Thread;
    P->Thread = nullptr;
    P->Surface.reset();
    P->ShareWith = nullptr;
    P->Started = false;
}
