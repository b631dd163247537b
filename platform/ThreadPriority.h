// Lowering a background thread's priority so decoding yields the processor to the thread that draws
// and takes input.
#pragma once

// Lowers the scheduling priority of the calling thread, so that background
// work (decoding a large picture) yields the processor to the thread that
// draws and takes input whenever both want it. Best effort: nothing happens
// where the system does not allow it.
void LowerThisThreadPriority();
