// Lowers the calling thread's nice value, which Linux keeps per thread.
#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void LowerThisThreadPriority()
{
    // On Linux a nice value belongs to the thread, named by its own id.
    const auto thread = id_t(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, current + 10 > 19 ? 19 : current + 10);
}
