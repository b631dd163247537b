// A test seam on TBitmap: makes a bitmap report a size it does not hold, so buffer sizing can be
// tried on sizes no machine could allocate.
#pragma once

// For tests: makes a bitmap report a size other than the one it holds, so
// code that sizes buffers from Width() and Height() can be tried on sizes no
// machine could hold. The pixels stay as they are and cannot be read while
// the sizes differ. A negative value reports the held size again.
class TBitmap;
void ClaimBitmapSize(TBitmap &bitmap, int width, int height);
