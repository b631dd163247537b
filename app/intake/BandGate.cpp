// The band gate: bands held in order while it is closed, flushed when it opens, and a picture's
// blocks as stored waiting for it.
#include "app/intake/BandGate.h"

#include <chrono>

CBandGate::~CBandGate() { Drop(); }

bool CBandGate::Send(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)
{
    TSend target;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (FShut)
            return false;
        if (!FOpen || Flushing) {
            Held.push_back({Job, std::move(Band), std::move(Taken)});
            return true;
        }
        target = Target;
    }
    return target(Job, std::move(Band), std::move(Taken));
}

bool CBandGate::SendBlocks(uint64_t Job, std::shared_ptr<const TStoredBlocks> Blocks, TPixelFormat Format, bool Srgb)
{
    TSendBlocks target;
    {
        std::unique_lock<std::mutex> lock(Lock);
        const uint64_t drops = Drops;
        // Blocks come before any band of their picture, so nothing of it
        // waits behind them.
        Changed.wait(lock, [&] { return FOpen || Drops != drops || FShut; });
        if (Drops != drops || FShut)
            return false;
        target = BlocksTarget;
    }
    return target && target(Job, std::move(Blocks), Format, Srgb);
}

void CBandGate::Open(TSend Send, TSendBlocks SendBlocks)
{
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (FShut)
            return;
        Target = std::move(Send);
        BlocksTarget = std::move(SendBlocks);
        FOpen = true;
        Flushing = !Held.empty();
    }
    Changed.notify_all();
    Flush();
}

void CBandGate::Flush()
{
    for (;;) {
        THeld held;
        TSend target;
        {
            const std::lock_guard<std::mutex> lock(Lock);
            if (Held.empty() || !FOpen) {
                Flushing = false;
                return;
            }
            held = std::move(Held.front());
            Held.pop_front();
            target = Target;
        }
        std::function<void()> taken = held.Taken;
        if (!target(held.Job, std::move(held.Band), std::move(held.Taken)))
            taken();
    }
}

void CBandGate::Drop()
{
    std::deque<THeld> dropped;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        dropped.swap(Held);
        ++Drops;
    }
    Changed.notify_all();
    // Outside the lock: the band flow's own lock is taken here.
    for (THeld &held : dropped)
        held.Taken();
}

void CBandGate::Shut()
{
    {
        const std::lock_guard<std::mutex> lock(Lock);
        FShut = true;
    }
    Drop();
}

size_t CBandGate::Waiting() const
{
    const std::lock_guard<std::mutex> lock(Lock);
    return Held.size();
}
