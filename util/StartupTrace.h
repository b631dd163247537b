// Start-up stages stamped with the monotonic clock into a file named by the environment, so a
// benchmark can see where the time to the first picture goes without a debugger.
#pragma once

// Appends "Stage seconds cpu" (CLOCK_MONOTONIC, the clock another process
// can compare with its own, then the processor time the program has used on
// all its threads, which a loaded machine does not stretch) to the file
// named by TT_STARTUP_TRACE, the first time Stage is marked; nothing when
// the variable is not set. Callable from any thread; costs a flag test once
// the first call has looked.
void MarkStartupStage(const char *Stage);
