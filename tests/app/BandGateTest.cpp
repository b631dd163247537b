// The band gate: bands held in order until it opens, dropped as taken, and a picture's blocks
// waiting for it.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "app/intake/BandGate.h"
#include "image/StoredBlocks.h"

namespace {

// What went through the gate, and how many bands were counted as taken.
struct TRecord {
    // Job numbers in the order the taker accepted them; a refused or dropped band leaves no entry
    // here.
    std::vector<uint64_t> Sent;
    // Raised through the callback from TakenCall, apart from Sent, so a band that was counted
    // without being sent can be told from one that went through.
    std::atomic<int> Taken{0};
    bool Accept = true;

    std::function<void()> TakenCall()
    {
        // Captures this, so the record must outlive the callbacks the gate still holds. The tests
        // that queue bands declare the record before the gate, which destroys the gate first.
        return [this] { ++Taken; };
    }
    CBandGate::TSend Sender()
    {
        return [this](uint64_t job, std::shared_ptr<TIntakeBand>, std::function<void()> taken) {
            // A refusal returns before taken is called, so a count that still appears was made by
            // the gate.
            if (!Accept)
                return false;
            Sent.push_back(job);
            taken();
            return true;
        };
    }
};

std::shared_ptr<TIntakeBand> Band() { return std::make_shared<TIntakeBand>(); }

TEST(BandGateTest, HoldsBandsUntilItOpensThenSendsThemInOrderAndTheRestStraightOn)
{
    TRecord record;
    CBandGate gate;
    // Job 1 comes twice: two bands of one picture are held separately.
    for (uint64_t job : {1, 1, 2})
        EXPECT_TRUE(gate.Send(job, Band(), record.TakenCall()));
    EXPECT_EQ(gate.Waiting(), 3u);
    EXPECT_TRUE(record.Sent.empty());

    gate.Open(record.Sender(), nullptr);
    EXPECT_EQ(gate.Waiting(), 0u);
    EXPECT_TRUE(gate.Send(3, Band(), record.TakenCall()));
    EXPECT_EQ(record.Sent, (std::vector<uint64_t>{1, 1, 2, 3}));
    // Three held bands and one sent straight on, each counted once.
    EXPECT_EQ(record.Taken, 4);
}

TEST(BandGateTest, ABandHeldThatItsTakerRefusesIsCountedAsTaken)
{
    TRecord record;
    record.Accept = false;
    CBandGate gate;
    gate.Send(1, Band(), record.TakenCall());
    gate.Open(record.Sender(), nullptr);
    EXPECT_EQ(record.Taken, 1);
    // Sent straight on, a refusal is the sender's to count, as without a gate.
    EXPECT_FALSE(gate.Send(2, Band(), record.TakenCall()));
    EXPECT_EQ(record.Taken, 1);
}

TEST(BandGateTest, DroppingCountsTheHeldBandsAsTakenAndEndsAWaitForBlocks)
{
    TRecord record;
    CBandGate gate;
    gate.Send(1, Band(), record.TakenCall());
    gate.Send(1, Band(), record.TakenCall());
    // SendBlocks blocks while the gate is closed, so it runs on a second thread; still not being
    // ready after 50 ms is the sign that it waits.
    std::future<bool> blocks = std::async(std::launch::async, [&] {
        return gate.SendBlocks(1, std::make_shared<TStoredBlocks>(), TPixelFormat(), false);
    });
    EXPECT_EQ(blocks.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "blocks went on while the gate was closed";
    gate.Drop();
    // The wait ends with false, as the blocks went nowhere.
    EXPECT_FALSE(blocks.get());
    EXPECT_EQ(record.Taken, 2);
    // Still closed: the next picture's bands wait again.
    gate.Send(2, Band(), record.TakenCall());
    EXPECT_EQ(gate.Waiting(), 1u);
}

TEST(BandGateTest, BlocksWaitForTheGateAndGoWhereItOpens)
{
    CBandGate gate;
    std::atomic<uint64_t> sentJob{0};
    std::future<bool> blocks = std::async(std::launch::async, [&] {
        return gate.SendBlocks(7, std::make_shared<TStoredBlocks>(), TPixelFormat(), true);
    });
    EXPECT_EQ(blocks.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    TRecord record;
    gate.Open(record.Sender(), [&](uint64_t job, std::shared_ptr<const TStoredBlocks>, TPixelFormat, bool srgb) {
        sentJob = job;
        // Handing back srgb shows that both the flag and the taker's answer pass through: true
        // went in, so get() must give true.
        return srgb;
    });
    EXPECT_TRUE(blocks.get());
    EXPECT_EQ(sentJob, 7u);
}

TEST(BandGateTest, AShutGateRefusesEverythingAndStaysShut)
{
    TRecord record;
    CBandGate gate;
    gate.Send(1, Band(), record.TakenCall());
    gate.Shut();
    // Shutting counts the band that was held, though it was never sent.
    EXPECT_EQ(record.Taken, 1);
    EXPECT_FALSE(gate.Send(2, Band(), record.TakenCall()));
    EXPECT_FALSE(gate.SendBlocks(2, std::make_shared<TStoredBlocks>(), TPixelFormat(), false));
    // Opening a shut gate lets nothing through.
    gate.Open(record.Sender(), nullptr);
    EXPECT_FALSE(gate.Send(3, Band(), record.TakenCall()));
    EXPECT_TRUE(record.Sent.empty());
}

} // namespace
