// The one allocator behind every string buffer, so a buffer loaded elsewhere can be handed to a
// string and freed by it.
#pragma once

#include <cstddef>

// The one allocator behind every string buffer. A buffer made here can be
// handed to a string (TString::Attach), which later releases it with
// FreeStringBuffer. Allocation failure throws std::bad_alloc.
void *AllocStringBuffer(std::size_t bytes);
void FreeStringBuffer(void *buffer);

// Same as AllocStringBuffer, but returns null instead of throwing.
void *TryAllocStringBuffer(std::size_t bytes) noexcept;
