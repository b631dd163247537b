// Tests of the timer: ticks until disabled, none without interval or handler, and a throwing handler
// shown while the timer goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Exception.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Timer.h"
#include "support/EventWait.h"

namespace {

TEST(Timer, FiresUntilDisabledAndNeverWithoutIntervalOrHandler)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto *timer = new TTimer(owner.get());
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    int ticks = 0;
    TObject *sender = nullptr;
    timer->SetInterval(15);
    timer->SetOnTimer([&](TObject *s) {
        ++ticks;
        sender = s;
    });
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(sender, timer);

    // A reference timer marks the time the others had to fire.
    auto *zero = new TTimer(owner.get());
    zero->SetInterval(0);
    int zeroTicks = 0;
    zero->SetOnTimer([&](TObject *) { ++zeroTicks; });
    timer->SetEnabled(false);
    const int stopped = ticks;
    TTimer reference(nullptr);
    reference.SetInterval(150);
    bool referenceFired = false;
    reference.SetOnTimer([&](TObject *) { referenceFired = true; });
    ASSERT_TRUE(WaitUntil([&] { return referenceFired; }));
    EXPECT_EQ(ticks, stopped);
    EXPECT_EQ(zeroTicks, 0);

    // Enabled again it goes on; freed with its owner it stops for good.
    timer->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return ticks > stopped; }));
    owner.reset();
    const int freed = ticks;
    referenceFired = false;
    ASSERT_TRUE(WaitUntil([&] { return referenceFired; }));
    EXPECT_EQ(ticks, freed);
}

TEST(Timer, AnExceptionFromTheHandlerIsShownAndTheTimerGoesOn)
{
    std::vector<TMessageBoxRequest> shown;
    TMessageBoxHandler previous = SetMessageBoxHandler([&](const TMessageBoxRequest &r) { shown.push_back(r); });
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    timer.SetOnTimer([&](TObject *) {
        if (++ticks == 1)
            throw Exception("tick failed");
    });
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    SetMessageBoxHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "tick failed");
    EXPECT_EQ(shown[0].Kind, mkError);
}

} // namespace
