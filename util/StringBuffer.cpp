// String buffers on malloc, throwing std::bad_alloc or returning null on failure.
#include "util/StringBuffer.h"

#include <cstdlib>
#include <new>

void *TryAllocStringBuffer(std::size_t bytes) noexcept
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void *AllocStringBuffer(std::size_t bytes)
{
    void *buffer = TryAllocStringBuffer(bytes);
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

void FreeStringBuffer(void *buffer) { std::free(buffer); }
