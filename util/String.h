#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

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

    // The owned buffer itself, null when the string owns none.
    const CharT *Buffer() const noexcept { return Data; }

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

// Two process-wide strings, constructed empty before main and destroyed at
// exit (the wide one first, being defined after the narrow one).
extern TString<char> GlobalString;
extern TString<wchar_t> GlobalWideString;
