// How a preview state reads in a failed comparison, so that tests can compare
// whole states with EXPECT_EQ and still say which setting differs.
#pragma once

#include <ostream>

#include "app/preview/PreviewState.h"

inline void PrintTo(const TPreviewState &State, std::ostream *Out)
{
    static const char *const modes[] = {"2D", "wall", "floor"};
    *Out << "{" << (State.TileMode <= tmTileFloor ? modes[State.TileMode] : "?") << " scale " << State.Scale
         << " tiles +" << State.ExtraTiles << (State.Bilinear ? " bilinear" : "") << (State.Offset ? " offset" : "")
         << (State.Mirror ? " mirror" : "") << (State.TileAcross ? "" : " no-across")
         << (State.TileDown ? "" : " no-down") << (State.Borders ? " borders" : "") << (State.Heat ? " heat" : "")
         << " alpha " << int(State.Alpha) << " exposure " << State.Exposure
         << " pan " << State.PanX << "," << State.PanY << " camera orbit " << State.Camera.OrbitY << ","
         << State.Camera.OrbitX << " move " << State.Camera.Right << "," << State.Camera.Up << ","
         << State.Camera.Forward << (State.ShowPrevious ? " previous" : "") << (State.Difference ? " difference" : "")
         << "}";
}
