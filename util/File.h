// Whole-file operations (size, existence, read-only, copy, save, load, compare) for the support
// library, each reporting success and leaving nothing open or half-allocated.
#pragma once

#include <cstdint>

#include "util/String.h"

// Whole-file operations through byte-mode file streams. Each returns true on
// success and closes everything it opened on every path. Sizes are signed
// 32-bit: a file of 2 GiB or more is refused by the operations that report
// or load a size, never measured with a wrapped-around value.

// The size of the file in bytes; `size` is untouched on failure.
bool GetFileLength(const TString<char> &path, int32_t &size);

// Whether the file can be opened for reading (a folder cannot).
bool FileExists(const TString<char> &path);

// The read-only attribute: on this platform, the absence of every write
// permission bit. `readOnly` is untouched on failure.
bool IsFileReadOnly(const TString<char> &path, bool &readOnly);
bool SetFileReadOnly(const TString<char> &path, bool readOnly);

// Copies the bytes of `source` to `target`, in 4096-byte blocks. When the
// target cannot take them all, the partial target is deleted. A target that
// is the source itself, under any spelling or through a link, gives false
// and leaves the file as it was.
bool CopyFileContents(const TString<char> &source, const TString<char> &target);

// Writes `size` bytes (or the characters of `text`, without a terminator),
// replacing the file. False unless every byte reached the file; a partly
// written file is left as it is.
bool SaveFile(const TString<char> &path, const void *data, int32_t size);
bool SaveFile(const TString<char> &path, const TString<char> &text);

// Reads a whole file into a new buffer of its size plus `extra` bytes, made
// by AllocStringBuffer so that a string can own it; the extra bytes are left
// for the caller. The caller releases it with FreeStringBuffer. On failure
// `buffer` is null, `size` 0 and nothing stays allocated.
bool LoadFile(const TString<char> &path, char *&buffer, int32_t &size, int32_t extra);

// A whole file as a string, bytes as they are (NUL bytes and CR LF kept).
// On failure `text` is the empty string.
bool LoadTextFile(const TString<char> &path, TString<char> &text);

// Whether two files hold the same bytes; files of different sizes are not
// read. `same` is untouched when either file cannot be opened or measured.
bool CompareFileContents(const TString<char> &pathA, const TString<char> &pathB, bool &same);
