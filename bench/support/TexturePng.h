// A grainy, photo-like test texture written as PNG, shared by the benchmarks that need a real
// picture file to paste, reload or decode.
#pragma once

#include <string>

// Writes a Size x Size PNG of a smooth picture with fine grain, about as
// compressible as a photographed texture, to a file named for this process
// (other benchmark runs on the machine write their own at the same time).
// The path, or empty when it could not be written; the caller removes it.
std::string WriteTexturePng(int Size);

// The same picture as a PNG of another kind: Channels 3 (RGB) or 4 (RGBA,
// alpha varying with the grain), Bits 8 or 16 a sample, written by libspng.
// The path, or empty when it could not be written; the caller removes it.
std::string WriteTexturePngKind(int Size, int Channels, int Bits);

// A photograph-like Size x Size 8-bit RGB PNG: soft shapes at several sizes
// under sensor noise, written by libspng with its filter chosen row by row
// among all five (as cameras' and editors' encoders do), so that every
// filter type occurs; about 10 MB at 4096 x 4096, five times the size of
// WriteTexturePng's. The path, or empty; the caller removes it.
std::string WritePhotoPng(int Size);
