// Shortcut values built from keys and modifiers, their menu texts, and the mapping from the
// toolkit's key codes to virtual keys that names the physical key whatever Shift typed.
#include "toolkit/Keys.h"

#include <Qt>

// Converts shortcut values to keys and menu text, and toolkit key codes to virtual keys. A
// shortcut value is split into its key byte and modifier bits here, and ShortCutToText joins the
// modifier prefixes to the name that KeyName finds. VirtualKeyFromToolkitKey works the other way
// round, from a key event to the key number from which a shortcut value can be built. The
// functions keep no state between calls, and a key without a name or code gives an empty text or
// 0.
void ShortCutToKey(TShortCut Value, uint16_t &Key, TShiftState &Shift)
{
    // The low byte is the key and the top three bits are the modifiers: 0x4056 gives key 0x56,
    // which is 'V', with ssCtrl.
    Key = Value & 0xFF;
    Shift = 0;
    if (Value & scShift)
        Shift |= ssShift;
    if (Value & scCtrl)
        Shift |= ssCtrl;
    if (Value & scAlt)
        Shift |= ssAlt;
}

// Returns null for a key without a menu name. For letters and digits the result points into the
// caller's buffer, so it is good only as long as that buffer; the other names are static strings.
static const char *KeyName(uint16_t key, char (&single)[2])
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        single[0] = char(key);
        single[1] = 0;
        return single;
    }
    static const char *const numpad[10] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                           "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return numpad[key - VK_NUMPAD0];
    static const char *const functionKeys[24] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                                 "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                                 "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    // The bound matches the 24 names in the table: 0x74 gives index 4, "F5", and 0x88 is already
    // outside.
    if (key >= VK_F1 && key < VK_F1 + 24)
        return functionKeys[key - VK_F1];
    switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_PAUSE: return "Pause";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num .";
    case VK_DIVIDE: return "Num /";
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
    default: return nullptr;
    }
}

// Puts the modifiers in the fixed order Shift, Ctrl, Alt, whatever order they were set in: 0x6056
// gives "Shift+Ctrl+V". When the key has no name the whole text is empty, even if modifier bits
// are set, so a menu never shows a bare "Ctrl+".
std::string ShortCutToText(TShortCut Value)
{
    uint16_t key = 0;
    TShiftState shift = 0;
    ShortCutToKey(Value, key, shift);
    char single[2] = {};
    const char *name = KeyName(key, single);
    if (!name)
        return std::string();
    std::string text;
    if (shift & ssShift)
        text += "Shift+";
    if (shift & ssCtrl)
        text += "Ctrl+";
    if (shift & ssAlt)
        text += "Alt+";
    return text + name;
}

// Tries the keypad meanings first, then the ranges that can be computed, then the single keys. The
// keypad has to come first because the same character can come from two keys: '*' is VK_MULTIPLY
// on the keypad but '8' on the main row, where Shift+8 types it.
uint16_t VirtualKeyFromToolkitKey(int ToolkitKey, bool Keypad)
{
    if (Keypad) {
        // Keypad 5 gives 0x60 + 5 = 0x65, not the '5' of the main row.
        if (ToolkitKey >= Qt::Key_0 && ToolkitKey <= Qt::Key_9)
            return uint16_t(VK_NUMPAD0 + (ToolkitKey - Qt::Key_0));
        switch (ToolkitKey) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        // Either character is accepted, as the decimal key types a comma in some layouts.
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Clear: return 0x0C; // keypad 5 without Num Lock
        default: break; // the navigation keys of the keypad are the same keys as elsewhere
        }
    }
    // Qt uses the character codes for these keys, 0x30 to 0x39 and 0x41 to 0x5A, which are also
    // the virtual-key values, so no table is needed.
    if ((ToolkitKey >= Qt::Key_0 && ToolkitKey <= Qt::Key_9) || (ToolkitKey >= Qt::Key_A && ToolkitKey <= Qt::Key_Z))
        return uint16_t(ToolkitKey);
    // Both sets number the function keys without gaps, so the offset carries over: F5 is 0x70 + 4
    // = 0x74.
    if (ToolkitKey >= Qt::Key_F1 && ToolkitKey <= Qt::Key_F24)
        return uint16_t(VK_F1 + (ToolkitKey - Qt::Key_F1));
    switch (ToolkitKey) {
    // The shifted characters of the main digit row, as a US layout has them.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Punctuation keys, by either of their two characters.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Space: return VK_SPACE;
    // Other keys.
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab; both are the same physical key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    // ShortCut turns key 0 into scNone, so an unmapped key cannot form a shortcut.
    default: return 0;
    }
}
