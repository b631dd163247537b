// CWorkerGL: a thread of its own whose OpenGL context shares textures and fences with the context
// that was current where it started, for GL work that must not hold the window's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// A worker thread with an OpenGL context of its own in the object name
// space of the context current on the thread that starts it (the window's),
// so that textures it makes and fences it sets can be used there. Tasks run
// on the worker in the order they were posted. The context is made on the
// worker itself, so that starting costs the starting thread no more than a
// surface and a thread; tasks posted meanwhile wait for it. When it cannot
// be made, the tasks still run, without a context (Ready() false), so that
// whoever posted them hears of it. Start and Stop on the user-interface
// thread; Post from any thread.
class CWorkerGL {
public:
    CWorkerGL();
    // Stops the worker first.
    ~CWorkerGL();
    CWorkerGL(const CWorkerGL &) = delete;
    CWorkerGL &operator=(const CWorkerGL &) = delete;

    // The worker shared by every user of the context current on this thread
    // and the contexts that share with it (one context and one thread for
    // all of a window's pictures), started now when none runs; null, with
    // the reason in Problem, when none can be started.
    static std::shared_ptr<CWorkerGL> Shared(std::string &Problem);

    // Starts the thread, which makes the context, sharing with the one
    // current on this thread. False, with the reason in Error(), when there
    // is no context to share with or no surface for the worker's; whether
    // the context itself could be made is known later (Ready, Failed).
    bool Start();
    // Started, and not known to have failed: tasks posted run in turn.
    bool Running() const;
    // The worker's context is current there: its tasks do GL work. Tasks
    // look at it, as it may fail after they were posted.
    bool Ready() const;
    // The worker's context could not be made (Error() says why); its tasks
    // run without one.
    bool Failed() const;
    const std::string &Error() const;

    // Runs Task on the worker after every task posted before it. Dropped
    // (false) when the worker does not run.
    bool Post(std::function<void()> Task);
    // Posts Task and waits until it has run; false (not run) when the
    // worker does not run.
    bool Run(std::function<void()> Task);

    // Runs the tasks already posted, then ends the thread and drops the
    // context. Nothing runs on the worker afterwards.
    void Stop();

    // For tests: workers started from now on fail to make their context
    // once the first task has been posted, as a driver that cannot share
    // one would after a while.
    static std::atomic<bool> RefuseContexts;

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
