// The picture the window shows before anything has been pasted or opened.
#pragma once

class TBitmap;

// Draws the placeholder into Bitmap, which becomes 32 by 32 with white
// pixels: an outlined square with both diagonals, black.
void DrawPlaceholder(TBitmap &Bitmap);
