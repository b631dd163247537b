// Large-buffer allocation: big blocks are aligned to and advised onto huge pages; small ones use
// malloc, where alignment would only waste memory.
#include "platform/PageMemory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Below this, ordinary pages cost little and alignment would waste memory.
constexpr std::size_t HugeThreshold = std::size_t(8) << 20;

} // namespace

void *AllocateLargeBuffer(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes < HugeThreshold)
        return std::malloc(bytes);
    if (bytes > SIZE_MAX - HugePage)
        return nullptr;
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void *buffer = std::aligned_alloc(HugePage, rounded);
    if (buffer)
        madvise(buffer, rounded, MADV_HUGEPAGE); // a hint; refusal changes nothing
    return buffer;
}

void FreeLargeBuffer(void *buffer) { std::free(buffer); }
