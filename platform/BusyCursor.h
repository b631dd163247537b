// The busy cursor over all of the application's windows, shown while background work runs and the
// windows still take input.
#pragma once

// The busy cursor (an arrow with a spinning wheel) over all of the
// application's windows, shown while work goes on in the background and the
// windows still take input. Showing it twice needs one hide.
void ShowBusyCursor(bool Busy);
bool BusyCursorShown();
