// The placeholder picture, drawn with the canvas as the form always drew it.

#include "app/window/Placeholder.h"

#include "toolkit/Bitmap.h"

void DrawPlaceholder(TBitmap &Bitmap)
{
    Bitmap.SetSize(32, 32);
    TCanvas &canvas = *Bitmap.Canvas;
    canvas.Pen->Color = clBlack;
    canvas.Brush->Color = clWhite;
    canvas.Rectangle(0, 0, 31, 31);
    canvas.MoveTo(0, 0);
    canvas.LineTo(32, 32);
    canvas.MoveTo(32, 0);
    canvas.LineTo(0, 32);
}
