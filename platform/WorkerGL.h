// CWorkerGL: a thread of its own whose OpenGL context shares textures and fences with the context
// that was current where it started, for GL work that must not hold the window's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

// A worker thread with an OpenGL context of its own in the object name
// space of the context current on the thread that starts it (the window's),
// so that textures it makes and fences it sets can be used there. Tasks run
// on the worker in the order they were posted, each with the worker's
// context current. Start and Stop on the user-interface thread; Post from
// any thread.
class CWorkerGL {
public:
    CWorkerGL();
    // Stops the worker first.
    ~CWorkerGL();
    CWorkerGL(const CWorkerGL &) = delete;
    CWorkerGL &operator=(const CWorkerGL &) = delete;

    // Makes the context, sharing with the one current on this thread (which
    // stays current), and starts the thread with it current there. False,
    // with the reason in Error(), when there is no context to share with,
    // the driver cannot make a sharing context, or the worker cannot make it
    // current.
    bool Start();
    bool Running() const;
    const std::string &Error() const;

    // Runs Task on the worker after every task posted before it. Dropped
    // (false) when the worker does not run.
    bool Post(std::function<void()> Task);

    // Runs the tasks already posted, then ends the thread and drops the
    // context. Nothing runs on the worker afterwards.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
