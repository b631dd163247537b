// Text helpers on TString (numbers, byte counts, time stamps, line splitting) and the two
// process-wide strings.
#include "util/String.h"

#include <cstdio>

TString<char> GlobalString;
TString<wchar_t> GlobalWideString;

TString<char> UIntToText(uint32_t value)
{
    // Ten digits for the largest value, 4294967295, and the terminator.
    char digits[11];
    char *p = digits + sizeof(digits) - 1;
    *p = '\0';
    // Digits come out lowest first, so they are written backwards from the end; testing after the
    // body lets 0 still produce one digit.
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return TString<char>(p);
}

TString<char> SizeToText(uint32_t bytes)
{
    constexpr uint32_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;
    if (bytes < KB)
        return UIntToText(bytes);
    // Division drops the remainder: 1536 bytes give "1 KB", and 1048575 still gives "1023 KB".
    if (bytes / KB < 1024)
        return UIntToText(bytes / KB) + " KB";
    if (bytes / MB < 1024)
        return UIntToText(bytes / MB) + " MB";
    return UIntToText(bytes / GB) + "G";
}

TString<char> FormatTimeStamp(std::time_t when)
{
    // localtime() shares one result among all threads; the caller's own
    // record keeps concurrent stamps apart.
    std::tm local{};
    // A time that cannot be converted gives the empty string.
    if (!localtime_r(&when, &local))
        return TString<char>();
    char text[256];
    // The year is counted from 1900 and the month from 0, so 124 and 2 print as "2024-03".
    std::snprintf(text, sizeof(text), "%i-%02i-%02i %02i:%02i:%02i", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return TString<char>(text);
}

TString<char> GetTimeStamp() { return FormatTimeStamp(std::time(nullptr)); }

void SplitLines(const TString<char> &text, TDynArray<TString<char>> &lines)
{
    // Runs are not collapsed, so blank lines keep their place: text ending in LF yields a last
    // empty line, and empty text yields one empty line.
    lines = text.Split('\n', false);
    for (uint32_t i = 0; i < lines.Count; ++i) {
        TString<char> &line = lines[i];
        const uint32_t length = line.Length();
        if (length == 0 || line.CharAt(length - 1) != '\r')
            continue;
        // A line holding just the CR is cleared, which frees its buffer; Truncate(0) would keep it
        // allocated.
        if (length > 1)
            line.Truncate(length - 1);
        else
            line.Clear();
    }
}
