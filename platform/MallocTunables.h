// glibc's malloc tunables at the program's start: large allocations (the GL driver's texture
// storage above all) asked to sit on transparent huge pages where the system leaves that to us.
#pragma once

#include <optional>
#include <string>

// The tunable that has glibc's malloc ask for transparent huge pages on the
// memory it maps (madvise) when the system runs them in "madvise" mode; it
// does nothing in "always" or "never" mode, nor under an allocator of its
// own (the sanitizers'). Read once, as the process starts: it cannot be set
// from inside a running process.
inline constexpr char HugePageTunable[] = "glibc.malloc.hugetlb";

// The GLIBC_TUNABLES a program should start with, given the present value
// (null when unset): the present tunables with glibc.malloc.hugetlb=1 added
// after them, or nothing when they already set glibc.malloc.hugetlb (the
// user's own choice, whatever its value, stands).
std::optional<std::string> TunablesWithHugePages(const char *present);

// The transparent huge page mode the kernel runs ("always", "madvise",
// "never"); empty where it does not say.
std::string TransparentHugePageMode();

// The megabytes of this process's memory that sit on transparent huge
// pages now; 0 where the kernel does not say.
double HugePageMB();
