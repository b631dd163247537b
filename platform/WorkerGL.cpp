// The GL worker: a QThread that owns a sharing QOpenGLContext on an offscreen surface, with a queue
// of tasks run in order with that context current.
#include "platform/WorkerGL.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>


struct CWorkerGL::Impl {
    std::unique_ptr<QOffscreenSurface> Surface;
    // Made here, moved to the thread, destroyed there.
    QOpenGLContext *Context = nullptr;
    QThread *Thread = nullptr;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Tasks;
    bool Stopping = false;
    bool Running = false;
    std::string Error;

    void Loop(std::promise<bool> &started)
    {
        // Not lowered like the decoder's: its tasks are short and paced by
        // the decoder, and a picture the window waits for should not wait
        // behind every other program's work as well.
        const bool current = Context->makeCurrent(Surface.get());
        started.set_value(current);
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
            if (current)
                task();
        }
        Context->doneCurrent();
        delete Context;
        Context = nullptr;
    }
};

CWorkerGL::CWorkerGL() : P(std::make_unique<Impl>()) {}

CWorkerGL::~CWorkerGL() { Stop(); }

bool CWorkerGL::Start()
{
    Stop();
    QOpenGLContext *shared = QOpenGLContext::currentContext();
    if (!shared) {
        P->Error = "no GL context is current to share with";
        return false;
    }
    QSurface *sharedSurface = shared->surface();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(shared->format());
    context->setShareContext(shared);
    if (!context->create() || context->shareContext() != shared) {
        P->Error = "the driver cannot make a GL context that shares the window's textures";
        return false;
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    // Some platforms make a context current of their own while they make
    // one: the caller's is current again afterwards.
    if (QOpenGLContext::currentContext() != shared && sharedSurface)
        shared->makeCurrent(sharedSurface);
    if (!surface->isValid()) {
        P->Error = "no offscreen surface for a worker's GL context";
        return false;
    }
    P->Surface = std::move(surface);
    P->Context = context.release();
    P->Stopping = false;
    std::promise<bool> started;
    std::future<bool> current = started.get_future();
    P->Thread = QThread::create([impl = P.get(), &started] { impl->Loop(started); });
    P->Context->moveToThread(P->Thread);
    P->Thread->start();
    if (!current.get()) {
        P->Error = "the worker's GL context cannot be made current";
        Stop();
        return false;
    }
    P->Running = true;
    P->Error.clear();
    return true;
}

bool CWorkerGL::Running() const { return P->Running; }

const std::string &CWorkerGL::Error() const { return P->Error; }

bool CWorkerGL::Post(std::function<void()> Task)
{
    {
        const std::lock_guard<std::mutex> lock(P->Lock);
        if (!P->Running || P->Stopping)
            return false;
        P->Tasks.push_back(std::move(Task));
    }
    P->Wake.notify_one();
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
    P->Running = false;
}
