// Virtual-key codes and shortcut values as Windows defines them, their menu texts, and the
// translation of the toolkit's key events, testable without the toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Messages.h"

// Virtual-key codes, the key numbers that shortcut values are made of.
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12; // Alt
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21; // Page Up
constexpr uint16_t VK_NEXT = 0x22;  // Page Down
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint16_t VK_LWIN = 0x5B;
constexpr uint16_t VK_APPS = 0x5D;
constexpr uint16_t VK_NUMPAD0 = 0x60; // keypad digits 0x60..0x69
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
constexpr uint16_t VK_F1 = 0x70; // F1..F24 are 0x70..0x87
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint16_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint16_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint16_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint16_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint16_t VK_OEM_2 = 0xBF;      // /?
constexpr uint16_t VK_OEM_3 = 0xC0;      // `~
constexpr uint16_t VK_OEM_4 = 0xDB;      // [{
constexpr uint16_t VK_OEM_5 = 0xDC;      // \|
constexpr uint16_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint16_t VK_OEM_7 = 0xDE;      // '"
constexpr uint16_t VK_OEM_102 = 0xE2;    // the extra key beside left Shift on 105-key boards

// A shortcut value: the virtual key in the low byte plus these bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// The shortcut value of a key with modifiers; 0 when the key is 0 or larger
// than a byte, or when the logo key is held (no shortcut uses it). Letters and
// digits are their own key values: ShortCut('V', ssCtrl) is Ctrl+V. Usable in
// constant tables.
constexpr TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    if (Key == 0 || Key > 0xFF || (Shift & ssMeta))
        return scNone;
    TShortCut value = Key;
    if (Shift & ssShift)
        value |= scShift;
    if (Shift & ssCtrl)
        value |= scCtrl;
    if (Shift & ssAlt)
        value |= scAlt;
    return value;
}
void ShortCutToKey(TShortCut Value, uint16_t &Key, TShiftState &Shift);
// The text a menu shows for a shortcut: "Ctrl+V", "R", "=", "Num 1", "F5".
// Empty for 0.
std::string ShortCutToText(TShortCut Value);

// Translation of the toolkit's key events, exposed with plain integers so
// that it can be checked without the toolkit: ToolkitKey is the toolkit's
// key code (for letters and digits the character code, for the =/+ key the
// character it produced), Keypad tells whether the key lies on the numeric
// keypad. Characters that a US layout types with Shift map back to the key
// that carries them ('+' to the =/+ key, '!' to 1), because a shortcut names
// the physical key. 0 for keys without a virtual-key code.
uint16_t VirtualKeyFromToolkitKey(int ToolkitKey, bool Keypad);
