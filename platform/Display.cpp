// Looks for an X11 or Wayland display in the environment.
#include "platform/Display.h"

#include <cstdlib>

namespace {

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }
