// The preview commands' state changes.

#include "app/preview/PreviewCommands.h"

#include <algorithm>

// Each command edits its own by-value copy of the state and returns it, so the caller's state
// changes only once it stores the result.
TPreviewState WithTileMode(TPreviewState State, TTileMode Mode)
{
    State.TileMode = Mode;
    return State;
}

TPreviewState ScaledUp(TPreviewState State)
{
    State.Scale = 2.0f * State.Scale;
    return State;
}

TPreviewState ScaledDown(TPreviewState State)
{
    // The clamp comes after the halving: 0.2 becomes 0.1 and is returned as 0.125.
    State.Scale = ClampScale(0.5f * State.Scale);
    return State;
}

TPreviewState MoreTiles(TPreviewState State)
{
    State.ExtraTiles = State.ExtraTiles + 1;
    return State;
}

TPreviewState LessTiles(TPreviewState State)
{
    State.ExtraTiles = std::max(State.ExtraTiles - 1, 0);
    return State;
}

TPreviewState Toggled(TPreviewState State, bool TPreviewState::*Setting)
{
    State.*Setting = !(State.*Setting);
    return State;
}

TPreviewState WithAlphaMode(TPreviewState State, TAlphaMode Mode)
{
    State.Alpha = Mode;
    return State;
}

TPreviewState NextAlphaMode(TPreviewState State)
{
    // Relies on the four modes having the values 0 to 3 in menu order: 3 + 1 wraps to 0.
    State.Alpha = TAlphaMode((int(State.Alpha) + 1) % 4);
    return State;
}

TPreviewState ExposureUp(TPreviewState State)
{
    State.Exposure = std::min(State.Exposure + 1.0f, ExposureLimit);
    return State;
}

TPreviewState ExposureDown(TPreviewState State)
{
    State.Exposure = std::max(State.Exposure - 1.0f, -ExposureLimit);
    return State;
}

TPreviewState ToggledVersionView(TPreviewState State, bool TPreviewState::*Setting)
{
    // Read before both flags are cleared, since Setting points at one of them. With Difference on,
    // toggling Difference leaves both off, while toggling ShowPrevious leaves ShowPrevious alone
    // on.
    const bool on = !(State.*Setting);
    State.ShowPrevious = false;
    State.Difference = false;
    State.*Setting = on;
    return State;
}

TPreviewState ResetPreview(TPreviewState State)
{
    // What the material is and how its files are read stays; the light
    // goes back to where it starts.
    TPreviewState reset;
    // Fields not copied here fall back to the defaults of TPreviewState, so a new setting that
    // must survive a reset needs its own line.
    reset.Lit = State.Lit;
    reset.NormalGreenDown = State.NormalGreenDown;
    reset.ShowMap = State.ShowMap;
    return reset;
}
