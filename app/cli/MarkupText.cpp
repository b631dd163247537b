// UTF-8 mending and JSON/XML escaping for the --check reports.
#include "app/cli/MarkupText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The three bytes of U+FFFD in UTF-8, appended as they stand wherever a character is refused.
const char *const Replacement = "\xEF\xBF\xBD";

// Calls Take(code point, bytes) for each character of Text; a byte that
// starts no well-formed sequence comes as U+FFFD of that one byte.
template <typename F> void ForEachCharacter(const std::string &Text, F Take)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Text.data());
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        // A byte that matches no branch below (0x80 to 0xC1, 0xF5 to 0xFF) keeps these values and
        // leaves as one bad byte.
        uint32_t code = 0xFFFD;
        size_t length = 1;
        size_t need = 0;
        uint32_t low = 0;
        if (c < 0x80) {
            code = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // low is the smallest code point that needs a sequence of this length; anything under
            // it was written overlong.
            need = 1, code = c & 0x1F, low = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, code = c & 0x0F, low = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, code = c & 0x07, low = 0x10000;
        }
        if (need) {
            bool good = true;
            for (size_t k = 1; good && k <= need; ++k) {
                // The bound is tested before the byte is read, so a sequence cut short by the end
                // of the text is refused without reading past it.
                if (i + k >= n || (b[i + k] & 0xC0) != 0x80)
                    good = false;
                else
                    code = (code << 6) | (b[i + k] & 0x3F);
            }
            // E0 80 AF decodes to 0x2F, below 0x800, so only E0 is consumed; 80 and AF then fail
            // on their own, which gives three U+FFFD in all.
            if (good && code >= low && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                length = need + 1;
            else
                code = 0xFFFD, length = 1;
        }
        // A U+FFFD really present in the text has length 3, so the flag stays false and its own
        // bytes are kept.
        Take(code, Text.substr(i, length), code == 0xFFFD && length == 1);
        i += length;
    }
}

} // namespace

std::string ValidUtf8(const std::string &Text)
{
    std::string out;
    out.reserve(Text.size());
    ForEachCharacter(Text, [&](uint32_t, const std::string &bytes, bool bad) { out += bad ? Replacement : bytes; });
    return out;
}

std::string JsonString(const std::string &Text)
{
    std::string out = "\"";
    ForEachCharacter(Text, [&](uint32_t code, const std::string &bytes, bool bad) {
        switch (code) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\n': out += "\\n"; return;
        case '\t': out += "\\t"; return;
        case '\r': out += "\\r"; return;
        default: break;
        }
        if (code < 0x20) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
            out += escape;
        } else {
            out += bad ? Replacement : bytes;
        }
    });
    return out + "\"";
}

std::string XmlText(const std::string &Text)
{
    std::string out;
    ForEachCharacter(Text, [&](uint32_t code, const std::string &bytes, bool bad) {
        switch (code) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '"': out += "&quot;"; return;
        case '\'': out += "&apos;"; return;
        // Kept as characters in element text, but an attribute value would
        // fold them to spaces: written as references they survive both.
        case '\t': out += "&#9;"; return;
        case '\n': out += "&#10;"; return;
        case '\r': out += "&#13;"; return;
        default: break;
        }
        // U+FFFE and U+FFFF are well-formed UTF-8, so the walk lets them through and they have to
        // be refused here.
        if (bad || code < 0x20 || code == 0xFFFE || code == 0xFFFF)
            out += Replacement;
        else
            out += bytes;
    });
    return out;
}
