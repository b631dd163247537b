// The window's command table: every item of its menu, with its caption, its
// key, its handler and where its check mark comes from, in the order the
// menu shows them. The window makes its menu items and sets their check
// marks from this table alone. Commands.cpp also holds the command half of
// TMain (the handlers that only change the preview state, the About box, the
// making of the menu): the table names TMain's members, so this unit depends
// on the window and not the other way round.
#pragma once

#include <span>

#include "toolkit/Keys.h"

class TMain;
class TMenuItem;
class TObject;

struct TCommand {
    // The form's member that holds the item, and the item's component name
    // (the member's own name).
    TMenuItem *TMain::*Item;
    const char *Name;
    // "-" makes a separator line.
    const char *Caption;
    TShortCut Key = scNone;
    // What choosing the item or pressing its key runs; null for separators.
    void (TMain::*Handler)(TObject *Sender) = nullptr;
    // Check items: what the mark shows, read each time the menu opens; null
    // for items without a mark.
    bool (*Checked)(TMain &Form) = nullptr;
    // The mark an item is made with. Nothing shows it: the menu's opening
    // sets every mark from the state first.
    bool CheckedWhenMade = false;
    // The submenu item the item goes into; null for the menu itself.
    TMenuItem *TMain::*Parent = nullptr;
};

// The whole menu, top to bottom.
std::span<const TCommand> MenuCommands();
