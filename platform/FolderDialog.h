// Choosing a folder in a modal dialog, plus test support for accepting or rejecting the next modal
// dialog automatically.
#pragma once

#include <string>

// Shows the toolkit's folder chooser, modal, titled `title`, where only
// folders can be chosen. True and the chosen folder's path when the user
// picks one; false, with `folder` untouched, when the user cancels or no
// application object is running.
bool ShowFolderDialog(const char *title, std::string &folder);

// Test support, so that no test waits for a person: the next modal dialog
// that shows is closed as soon as it is up, by its own event loop. Rejecting
// works for any dialog; accepting a folder chooser picks `folder` first, a
// file chooser `path`. A request that finds no dialog within 30 seconds
// lapses.
void RejectNextModalDialog();
void AcceptNextFolderDialog(const char *folder);
void AcceptNextFileDialog(const char *path);

// The title of the dialog that the last such request closed.
std::string LastClosedDialogTitle();
