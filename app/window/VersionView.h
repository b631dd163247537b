// Show Previous and Difference as the window allows them: when either may be
// turned on, what turns them off again, and the words the title ends in.
#pragma once

#include <cstdint>
#include <string>

#include "app/preview/PreviewState.h"

// The two versions' sizes; a previous version that is not held (none yet,
// or not kept) counts as none.
struct TVersionSizes {
    bool PreviousHeld = false;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t PreviousWidth = 0;
    uint32_t PreviousHeight = 0;
};

// Turns Show Previous or Difference (Setting) the other way as the window
// allows it, and returns the title's version piece afterwards: "previous"
// or "difference" while one is on, "" when both are off, or why the one
// asked for cannot go on ("no previous version", "no difference: the
// versions differ in size (W x H and W x H)", followed by " - previous"
// when that stays on); a refusal leaves State as it was.
std::string ToggleVersionView(TPreviewState &State, bool TPreviewState::*Setting, const TVersionSizes &Sizes);

// After a new version arrived: Show Previous goes off (the new one is what
// the artist wants to see); Difference stays on against the version it
// replaced while the sizes match, else it goes off and the piece says why.
// Returns the title's version piece, as above.
std::string VersionViewAfterNewVersion(TPreviewState &State, const TVersionSizes &Sizes);
