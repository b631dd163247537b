// Conveniences for the visual library's windows: centred modal forms and full-row list selection.
#pragma once

#include <cstdint>

#include "toolkit/Form.h"

class TControl;
class TWinControl;

// Conveniences for the visual library's windows.

// Centres `form` on `owner` as the owner reports its edges (so on the screen
// for a top-level owner), shows it modally and returns its ModalResult. The
// halves are divided towards zero, so a form wider than its owner sticks
// out by the same amount on both sides, give or take a pixel.
TModalResult ShowModalCentered(TControl *owner, TForm *form);

// Turns on full-row selection of a list-view control, keeping the other bits
// of its extended style. Returns the extended style it had before.
uint32_t SetFullRowSelect(TWinControl *listView);
