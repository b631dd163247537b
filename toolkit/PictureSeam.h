// A test seam on TPicture: lowers the largest bitmap a picture takes on, so the refusal can be tried
// on small files and a fuzzer's memory stays small.
#pragma once

#include <cstdint>

// For tests and fuzzing: changes the largest bitmap a picture takes on, so
// the refusal can be tried on small files and a fuzzer's memory stays small.
// Returns the limit that was in place.
uint64_t SetPictureByteLimit(uint64_t bytes);
