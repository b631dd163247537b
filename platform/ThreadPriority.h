// Lowering a background thread's priority so decoding yields the processor to the thread that draws
// and takes input, from the moment the window has something to answer with.
#pragma once

// Lowers the scheduling priority of the calling thread, once, so that
// background work (decoding a large picture, uploading it) yields the
// processor to the thread that draws and takes input whenever both want it.
// Until BackgroundYieldsFromNowOn has been called, nothing happens: while
// the program starts, the picture it opens with is what the user waits for,
// and the window has nothing to answer with but its placeholder. A thread
// that called too early is lowered at its first call after that, so long-
// lived workers call this at the start of each piece of work. Best effort:
// nothing happens where the system does not allow it.
void LowerThisThreadPriority();

// Called by the window once it shows a picture, or shows its first frame
// with none on the way. The lowering cannot be undone (raising a priority
// needs a privilege), which is why it waits for this.
void BackgroundYieldsFromNowOn();

// Whether BackgroundYieldsFromNowOn has been called.
bool BackgroundYields();
