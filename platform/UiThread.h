// TUiThreadPoster: hands work from any thread to the user-interface thread in order, dropping it
// once the owner has gone so nothing runs against a destroyed object.
#pragma once

#include <functional>
#include <memory>

// Hands work from any thread to the user-interface thread, which runs it
// from its event loop in the order it was posted. Work posted after the
// poster is closed, or still queued when it closes, is dropped, so nothing
// runs against an owner that has gone. Make, close and destroy it on the
// user-interface thread; Post from any thread.
class TUiThreadPoster {
public:
    TUiThreadPoster();
    ~TUiThreadPoster();
    TUiThreadPoster(const TUiThreadPoster &) = delete;
    TUiThreadPoster &operator=(const TUiThreadPoster &) = delete;

    // False when the work was dropped at once: the poster is closed, or
    // there is no application object to run it.
    bool Post(std::function<void()> Work);
    void Close();

private:
    struct Shared;
    std::shared_ptr<Shared> S;
};
