// Centring a modal form on its owner, and turning on full-row selection by or-ing the style bit in.
#include "util/Forms.h"

#include "toolkit/Control.h"
#include "toolkit/ListView.h"

TModalResult ShowModalCentered(TControl *owner, TForm *form)
{
    form->SetLeft(owner->Left() + (owner->Width() - form->Width()) / 2);
    form->SetTop(owner->Top() + (owner->Height() - form->Height()) / 2);
    return form->ShowModal();
}

uint32_t SetFullRowSelect(TWinControl *listView)
{
    const auto style = uint32_t(listView->Perform(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    // The bit is or-ed in: added to a style that has it already, it would
    // carry into the next bit.
    return uint32_t(listView->Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, intptr_t(style | LVS_EX_FULLROWSELECT)));
}
