// TString, a length-counted string owning an exact-size buffer that may carry NUL bytes, with the
// support library's text helpers.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "util/DynArray.h"
#include "util/StringBuffer.h"

// A length-counted string that owns an exact-size heap buffer: Len characters
// followed by a terminator, or no buffer at all when empty. Copies are deep;
// lengths, not terminators, decide copying, appending and equality, so a
// string may carry NUL bytes.
template <typename CharT>
class TString {
public:
    TString() noexcept = default;

    // A null pointer gives the empty string.
    TString(const CharT *text) // NOLINT(google-explicit-constructor): strings convert like literals
    {
        const uint32_t length = MeasureC(text);
        if (length)
            Data = Duplicate(text, length);
        Len = length;
    }

    TString(const TString &other)
    {
        if (other.Len) {
            Data = Duplicate(other.Data, other.Len);
            Len = other.Len;
        }
    }

    TString(TString &&other) noexcept : Data(other.Data), Len(other.Len)
    {
        other.Data = nullptr;
        other.Len = 0;
    }

    ~TString() { FreeStringBuffer(Data); }

    TString &operator=(const TString &other)
    {
        if (this == &other)
            return *this;
        CharT *copy = other.Len ? Duplicate(other.Data, other.Len) : nullptr;
        FreeStringBuffer(Data);
        Data = copy;
        Len = other.Len;
        return *this;
    }

    TString &operator=(TString &&other) noexcept
    {
        if (this != &other) {
            FreeStringBuffer(Data);
            Data = other.Data;
            Len = other.Len;
            other.Data = nullptr;
            other.Len = 0;
        }
        return *this;
    }

    TString &operator=(const CharT *text) { return *this = TString(text); }

    TString &operator+=(const TString &other)
    {
        if (other.Len == 0)
            return *this;
        const uint32_t length = CheckedSum(Len, other.Len);
        CharT *buffer = Allocate(length);
        CopyChars(buffer, Data, Len);
        CopyChars(buffer + Len, other.Data, other.Len);
        buffer[length] = CharT(0);
        FreeStringBuffer(Data);
        Data = buffer;
        Len = length;
        return *this;
    }

    TString &operator+=(CharT ch)
    {
        const uint32_t length = CheckedSum(Len, 1);
        CharT *buffer = Allocate(length);
        CopyChars(buffer, Data, Len);
        buffer[Len] = ch;
        buffer[length] = CharT(0);
        FreeStringBuffer(Data);
        Data = buffer;
        Len = length;
        return *this;
    }

    friend TString operator+(const TString &a, const TString &b)
    {
        TString result(a);
        result += b;
        return result;
    }

    friend bool operator==(const TString &a, const TString &b)
    {
        return a.Len == b.Len && (a.Len == 0 || std::memcmp(a.Data, b.Data, a.Len * sizeof(CharT)) == 0);
    }

    uint32_t Length() const noexcept { return Len; }

    // Never null: the empty string answers with a static empty text.
    const CharT *CStr() const noexcept
    {
        static const CharT empty[1] = {CharT(0)};
        return Data ? Data : empty;
    }

    // The owned buffer itself, null when the string owns none. A string may
    // own a buffer and still be empty (after Truncate(0) or Attach with
    // length 0); it behaves as the empty string in every operation.
    const CharT *Buffer() const noexcept { return Data; }

    CharT CharAt(uint32_t i) const noexcept
    {
        assert(i < Len);
        return Data[i];
    }

    CharT &operator[](uint32_t i) noexcept
    {
        assert(i < Len);
        return Data[i];
    }

    const CharT &operator[](uint32_t i) const noexcept
    {
        assert(i < Len);
        return Data[i];
    }

    // Searches from the end; leaves `pos` alone when `ch` does not occur.
    bool FindLast(CharT ch, uint32_t &pos) const noexcept
    {
        for (uint32_t i = Len; i > 0; --i) {
            if (Data[i - 1] == ch) {
                pos = i - 1;
                return true;
            }
        }
        return false;
    }

    TString Left(uint32_t n) const
    {
        if (n >= Len)
            return *this;
        return FromChars(Data, n);
    }

    // Characters from `start` up to, not including, `end`; both are clamped
    // to the string, and a range that ends up empty gives the empty string.
    TString Slice(uint32_t start, uint32_t end) const
    {
        if (start > Len)
            return TString();
        if (end > Len)
            end = Len;
        if (start >= end)
            return TString();
        if (start == 0)
            return Left(end);
        return FromChars(Data + start, end - start);
    }

    TString Replace(CharT from, CharT to) const
    {
        TString result(*this);
        for (uint32_t i = 0; i < result.Len; ++i) {
            if (result.Data[i] == from)
                result.Data[i] = to;
        }
        return result;
    }

    // Shortens in place; the buffer keeps its size.
    void Truncate(uint32_t n) noexcept
    {
        if (n < Len) {
            Len = n;
            Data[n] = CharT(0);
        }
    }

    void Clear() noexcept
    {
        FreeStringBuffer(Data);
        Data = nullptr;
        Len = 0;
    }

    // Takes over `buffer` without copying: it holds `length` characters and a
    // terminator and comes from AllocStringBuffer. A buffer the string owned
    // before is released rather than lost.
    void Attach(CharT *buffer, uint32_t length) noexcept
    {
        assert(buffer || length == 0);
        if (buffer != Data)
            FreeStringBuffer(Data);
        Data = buffer;
        Len = length;
    }

    // The pieces between occurrences of `separator`: k separators give k + 1
    // pieces, or fewer when `collapseRuns` makes each run of adjacent
    // separators count as one. The result has Capacity equal to Count.
    TDynArray<TString> Split(CharT separator, bool collapseRuns) const
    {
        uint32_t pieces = 1;
        for (uint32_t i = 0; i < Len; ++i) {
            if (Data[i] != separator)
                continue;
            ++pieces;
            if (collapseRuns)
                while (i + 1 < Len && Data[i + 1] == separator)
                    ++i;
        }
        TDynArray<TString> result;
        result.SetCapacity(pieces);
        uint32_t start = 0;
        for (uint32_t i = 0; i < Len; ++i) {
            if (Data[i] != separator)
                continue;
            result.Add(Slice(start, i));
            if (collapseRuns)
                while (i + 1 < Len && Data[i + 1] == separator)
                    ++i;
            start = i + 1;
        }
        result.Add(Slice(start, Len));
        return result;
    }

private:
    static uint32_t MeasureC(const CharT *text)
    {
        if (!text)
            return 0;
        std::size_t n = 0;
        while (text[n] != CharT(0))
            ++n;
        if (n > UINT32_MAX - 1)
            throw std::length_error("TString: text too long");
        return static_cast<uint32_t>(n);
    }

    static uint32_t CheckedSum(uint32_t a, uint32_t b)
    {
        if (b > UINT32_MAX - 1 - a)
            throw std::length_error("TString: text too long");
        return a + b;
    }

    static CharT *Allocate(uint32_t length)
    {
        return static_cast<CharT *>(AllocStringBuffer((std::size_t(length) + 1) * sizeof(CharT)));
    }

    static void CopyChars(CharT *to, const CharT *from, uint32_t count)
    {
        if (count)
            std::memcpy(to, from, count * sizeof(CharT));
    }

    static TString FromChars(const CharT *from, uint32_t length)
    {
        TString result;
        if (length) {
            result.Data = Duplicate(from, length);
            result.Len = length;
        }
        return result;
    }

    // Copies `length` characters and adds a terminator.
    static CharT *Duplicate(const CharT *from, uint32_t length)
    {
        CharT *buffer = Allocate(length);
        CopyChars(buffer, from, length);
        buffer[length] = CharT(0);
        return buffer;
    }

    CharT *Data = nullptr;
    uint32_t Len = 0;
};

// Decimal digits of `value`, no sign, no leading zeros; 0 gives "0".
TString<char> UIntToText(uint32_t value);

// A short text for a byte count: "1023", "1 KB", "1023 MB", "3G". The
// largest unit is written without a space or B, unlike the others.
TString<char> SizeToText(uint32_t bytes);

// The current local date and time as "2024-03-05 07:08:09".
TString<char> GetTimeStamp();

// The moment `when` in the same form, in local time.
TString<char> FormatTimeStamp(std::time_t when);

// Cuts `text` at every LF; a CR that ends a line is dropped, so lines may end
// in LF or CR LF. Whatever `lines` held before is released.
void SplitLines(const TString<char> &text, TDynArray<TString<char>> &lines);

// Two process-wide strings, constructed empty before main and destroyed at
// exit (the wide one first, being defined after the narrow one).
extern TString<char> GlobalString;
extern TString<wchar_t> GlobalWideString;
