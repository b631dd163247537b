// The modal "Assertion Failed" box, showable from any thread (it runs in a helper program), and a
// hook that lets tests record reports instead of showing them.
#pragma once

// The box an assertion report is shown in: modal, titled "Assertion Failed",
// with an error icon and a single OK button. It may be shown from any
// thread, also while the GUI thread is blocked waiting for it, so it runs in
// a small helper program of its own. Without a display, or when the helper
// cannot show it, the report goes to standard error instead.

// Shows `text` and returns once the box has been closed.
void ShowAssertionBox(const char *text);

// Replaces what ShowAssertionBox does (tests put a recorder here so nobody
// has to close a box); nullptr restores the real box. Returns the previous
// handler, or nullptr when the real box was in place.
using TAssertionBoxHandler = void (*)(const char *text);
TAssertionBoxHandler SetAssertionBoxHandler(TAssertionBoxHandler handler);
