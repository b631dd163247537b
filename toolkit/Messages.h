// Window messages, shift states and mouse buttons in their Windows numbering and packing, the form in
// which toolkit events reach a control's Dispatch.
#pragma once

#include <cstdint>

// Window messages. The toolkit's events reach a control as these records,
// through its WndProc and its virtual Dispatch, so a control handles the
// messages it cares about and passes the rest to its base class.
struct TMessage {
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

constexpr unsigned WM_DESTROY = 0x0002;     // the native window is going away
constexpr unsigned WM_SIZE = 0x0005;        // the client area has a new size
constexpr unsigned WM_PAINT = 0x000F;       // the window needs drawing
constexpr unsigned WM_CLOSE = 0x0010;       // the user asks to close a top-level window
constexpr unsigned WM_ERASEBKGND = 0x0014;  // sent before WM_PAINT; result 0: nothing was erased
constexpr unsigned WM_CONTEXTMENU = 0x007B; // LParam: screen position of the request
constexpr unsigned WM_KEYDOWN = 0x0100;     // WParam: virtual key, LParam: TShiftState
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;  // a key pressed with Alt held
constexpr unsigned WM_SYSKEYUP = 0x0105;
constexpr unsigned WM_MOUSEMOVE = 0x0200;   // LParam: client position, WParam: TShiftState
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;  // LParam: client position, WParam: MakeWheelParam

// Positions travel in LParam as two signed 16-bit halves, x low.
inline intptr_t MakePointParam(int X, int Y)
{
    return intptr_t((uint32_t(uint16_t(int16_t(Y))) << 16) | uint16_t(int16_t(X)));
}
inline int PointParamX(intptr_t LParam) { return int16_t(uint16_t(uint32_t(LParam) & 0xFFFF)); }
inline int PointParamY(intptr_t LParam) { return int16_t(uint16_t(uint32_t(LParam) >> 16)); }

// A wheel turn travels in WParam: the shift state low, the signed turn in
// the upper 16 bits, in eighths of a degree (120 for one notch; positive:
// away from the user).
inline uintptr_t MakeWheelParam(unsigned Shift, int Delta)
{
    return uintptr_t((uint32_t(uint16_t(int16_t(Delta))) << 16) | (Shift & 0xFFFFu));
}
inline int WheelParamDelta(uintptr_t WParam) { return int16_t(uint16_t(uint32_t(WParam) >> 16)); }
inline unsigned WheelParamShift(uintptr_t WParam) { return unsigned(WParam & 0xFFFFu); }

// Keyboard modifiers and mouse buttons held during an input event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;
constexpr TShiftState ssDouble = 1u << 6;
// The logo ("Super") key. Shortcut values have no bit for it, so a key
// pressed with it held never matches a shortcut.
constexpr TShiftState ssMeta = 1u << 7;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
