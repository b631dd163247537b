// The single way every message box of the application is shown, captioned with the application's
// title, with a handler tests put in place so nobody has to close a box.
#pragma once

#include <functional>
#include <string>

enum TMessageKind { mkInformation, mkError };

// What one message box shows.
struct TMessageBoxRequest {
    std::string Text;
    std::string Caption; // the application's title
    TMessageKind Kind = mkInformation;
};

// Every message box of the application goes through here: a modal box with
// the text and an OK button, captioned with the application's title; it
// returns once the user has closed it. Error boxes carry an error icon.
void ShowMessageBox(const std::string &Text, TMessageKind Kind = mkInformation);
// The simple message: ShowMessageBox with an information box.
inline void ShowMessage(const std::string &Text) { ShowMessageBox(Text, mkInformation); }

// The caption of every box: the application's name for the user (set
// through TApplication::SetTitle).
const std::string &MessageBoxCaption();
void SetMessageBoxCaption(const std::string &Caption);

// Replaces what ShowMessageBox does with a handler of one's own (tests record
// the request instead of showing a box). An empty handler restores the real
// box. Returns the handler that was in place (empty for the real box).
using TMessageBoxHandler = std::function<void(const TMessageBoxRequest &Request)>;
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);
