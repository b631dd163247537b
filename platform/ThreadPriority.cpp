// Lowers the calling thread's nice value, which Linux keeps per thread, once the window allows it.
#include "platform/ThreadPriority.h"

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> Yielding{false};

} // namespace

void LowerThisThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered || !Yielding.load(std::memory_order_acquire))
        return;
    lowered = true;
    // On Linux a nice value belongs to the thread, named by its own id; a
    // thread made by this one starts with its value.
    const auto thread = id_t(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, current + 10 > 19 ? 19 : current + 10);
}

void BackgroundYieldsFromNowOn() { Yielding.store(true, std::memory_order_release); }

bool BackgroundYields() { return Yielding.load(std::memory_order_acquire); }
