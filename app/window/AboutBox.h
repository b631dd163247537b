// What the About box says: the version and how to start, and the seam
// scores of the texture shown when it has them.
#pragma once

#include <string>

#include "app/window/WindowTitle.h"

// The version line, two line breaks and a one-line notice.
extern const char AboutText[];

// AboutText, followed by a sentence with the seam scores of the texture
// when the title has them (to one decimal, as the title shows them), and
// another with the previous version's when it has those too.
std::string AboutMessage(const TWindowTitle &Title);
