// Background threads' priority: untouched while the program starts, lowered once from then on, by thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/ThreadPriority.h"

namespace {

int ThisThreadNice() { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); }

} // namespace

// The decoder calls for the lowering at every job; lowered twice it would
// starve behind every other program, and lowered before the first picture it
// would slow the start. The intake's helper threads take the lowered value
// from the thread that starts them.
TEST(ThreadPriorityTest, LowersAfterTheWindowAllowsItOnceAndOnlyTheCallingThread)
{
    ASSERT_FALSE(BackgroundYields()) << "nothing in this program lets the background yield before this test";
    const int own = ThisThreadNice();
    int start = 0, early = 0, lowered = 0, again = 0, helper = 0;
    std::thread([&] {
        start = ThisThreadNice();
        LowerThisThreadPriority();
        early = ThisThreadNice();
        BackgroundYieldsFromNowOn();
        LowerThisThreadPriority();
        lowered = ThisThreadNice();
        LowerThisThreadPriority();
        again = ThisThreadNice();
        std::thread([&] { helper = ThisThreadNice(); }).join();
    }).join();
    EXPECT_EQ(early, start) << "lowered while the program starts";
    EXPECT_EQ(lowered, std::min(start + 10, 19));
    EXPECT_EQ(again, lowered) << "lowered twice";
    EXPECT_EQ(helper, lowered);
    EXPECT_EQ(ThisThreadNice(), own) << "another thread was lowered too";
}
