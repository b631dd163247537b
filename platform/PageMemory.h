// Uninitialised memory for large pixel buffers, backed by huge pages where offered to spare a page
// fault per 4 KiB on first touch.
#pragma once

#include <cstddef>

// Uninitialised memory for large pixel buffers. Large blocks are asked to be
// backed by huge pages where the system offers them, which spares one page
// fault per 4 KiB on first touch. Null when the memory cannot be had. Free
// with FreeLargeBuffer.
void *AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void *buffer);

// Frees a buffer from AllocateLargeBuffer: the deleter of the smart pointers
// that own one.
struct TFreeLargeBuffer {
    void operator()(void *buffer) const { FreeLargeBuffer(buffer); }
};
