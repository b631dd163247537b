// CBandGate: the bands of a picture decoded before the window's GL context exists, held until there
// is somewhere to send them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/intake/BandSender.h"

struct TStoredBlocks;

// Between a picture's decoder and the upload worker. A file named at start
// is decoded while the window is still making its GL context, which takes a
// driver a good tenth of a second; its bands wait here until the worker
// exists (Open), then go to it in the order they came, and every later one
// goes straight through. The band flow lets only a few bands out at once,
// so what waits here stays small whatever the picture's size. Send and
// SendBlocks from any thread; Open and Drop on the user-interface thread.
class CBandGate {
public:
    using TSend = std::function<bool(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)>;
    using TSendBlocks = std::function<bool(uint64_t Job, std::shared_ptr<const TStoredBlocks> Blocks,
                                           TPixelFormat Format, bool Srgb)>;

    CBandGate() = default;
    // The bands still waiting are dropped (counted as taken).
    ~CBandGate();
    CBandGate(const CBandGate &) = delete;
    CBandGate &operator=(const CBandGate &) = delete;

    // As CBandSender's post: straight on once open; held before (true).
    bool Send(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken);
    // As CBandSender's post of blocks as stored: straight on once open;
    // before, waits until the gate opens (then sends), or is dropped (false:
    // the picture goes as bands).
    bool SendBlocks(uint64_t Job, std::shared_ptr<const TStoredBlocks> Blocks, TPixelFormat Format, bool Srgb);

    // Where bands go from now on; the bands waiting go there first, in
    // order. Opening again names a new place.
    void Open(TSend Send, TSendBlocks SendBlocks);
    // The pictures waiting will not be shown: their bands are dropped
    // (counted as taken) and a wait for the gate ends (false). The gate
    // stays as it was, open or closed.
    void Drop();
    // Drops what waits, and refuses every band and block from now on: for
    // the owner's end, after which nothing may wait here.
    void Shut();
    // Bands held, waiting for the gate to open (for tests).
    size_t Waiting() const;

private:
    struct THeld {
        uint64_t Job;
        std::shared_ptr<TIntakeBand> Band;
        std::function<void()> Taken;
    };
    // Sends what waits through the place Open named, in order, without the
    // lock (a taker may take its time).
    void Flush();

    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool FOpen = false;
    bool FShut = false;
    // Counts Drop calls: a wait for blocks that sees it change ends.
    uint64_t Drops = 0;
    // Set while a Flush sends, so that a band sent meanwhile queues behind
    // the ones being flushed.
    bool Flushing = false;
    TSend Target;
    TSendBlocks BlocksTarget;
    std::deque<THeld> Held;
};
