// Text made safe for the machine-read reports: JSON strings and XML text. File names on Linux
// are bytes, not always UTF-8, so both first mend what is not.
#pragma once

#include <string>

// Text as valid UTF-8: every byte that does not belong to a well-formed
// sequence (overlong, a surrogate, past U+10FFFF, cut short) becomes U+FFFD.
std::string ValidUtf8(const std::string &Text);

// A JSON string literal, quotes included, of Text (mended as ValidUtf8).
std::string JsonString(const std::string &Text);

// Text for an XML 1.0 element or attribute value: the five markup
// characters as entities, and the characters XML 1.0 cannot hold (controls
// other than tab, newline and carriage return; U+FFFE, U+FFFF) as U+FFFD,
// after mending as ValidUtf8.
std::string XmlText(const std::string &Text);
