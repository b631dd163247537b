// Waiting in tests for what the event loop brings, never for a fixed time
// where a condition can be named.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "toolkit/Application.h"

// Handles events until Condition holds or TimeoutMs has passed; true when it
// held. Each round waits for the next event (at most 10 ms), so nothing
// spins and nothing sleeps blindly.
inline bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Application->HandleMessage(10);
    }
    return true;
}

// Handles events for a while. Only for pacing (writes spaced the way an
// editor spaces them) or for giving a handler that must not run a chance to
// show itself; anything that can be named is waited for with WaitUntil.
inline void HandleEventsFor(int Ms)
{
    WaitUntil([] { return false; }, Ms);
}

// Runs a shell command (xdotool, xprop, ...) on a thread of its own while
// this thread keeps handling events, so the command can talk to our windows.
// Returns the command's exit status, or -1 when it did not end in time.
// With Output, the command's standard output is kept there.
inline int RunWhileHandlingEvents(const std::string &Command, int TimeoutMs = 20000, std::string *Output = nullptr)
{
    std::atomic<bool> done{false};
    int status = -1;
    std::thread worker([&] {
        FILE *pipe = popen(Command.c_str(), "r");
        if (pipe) {
            char buffer[256];
            size_t count = 0;
            while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                if (Output)
                    Output->append(buffer, count);
            const int raw = pclose(pipe);
            status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        done = true;
    });
    const bool ended = WaitUntil([&] { return done.load(); }, TimeoutMs);
    worker.join();
    return ended ? status : -1;
}
