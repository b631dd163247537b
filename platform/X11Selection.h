// Reading the X11 clipboard on a connection of its own, so a large image transfers on a worker
// thread while the toolkit's connection keeps serving the windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Reads the X11 CLIPBOARD selection as one target type (a MIME name such as
// "image/png") over a connection of its own, so it may run on any thread
// while the toolkit's connection serves the windows. Follows the owner's
// incremental transfer (INCR) for large data. False, with Bytes empty, when
// there is no X display, the owner refuses the type, the owner stops
// answering for TimeoutMs, or Cancel becomes true.
bool ReadX11Selection(const std::string &Target, std::vector<uint8_t> &Bytes, const std::atomic<bool> &Cancel,
                      int TimeoutMs = 10000);
