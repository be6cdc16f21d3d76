// Virtual-key codes carried in wParam of WM_KEYDOWN/WM_KEYUP, with the numbers the engine uses.
// Letters and digits are their upper-case ASCII codes ('A' = 65 .. 'Z' = 90, '0' = 48 .. '9' = 57).
#pragma once

#include "platform/win_types.h"

// Names one-byte key codes as compile-time constants, so they can serve as case labels and fit the
// BYTE parameters of InjectKey and SdlKeyFromVirtualKey as they are. None is 0, the value
// VirtualKeyFromSdl returns for an unknown key.
constexpr BYTE VK_LBUTTON = 0x01;
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
constexpr BYTE VK_MENU = 0x12; // Alt
constexpr BYTE VK_PAUSE = 0x13;
constexpr BYTE VK_CAPITAL = 0x14;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
// From here on codes coincide with printable ASCII: 0x21 is also '!', and VK_DELETE, 0x2E, is also
// '.'. Compare them with wParam of key-down and key-up messages, not with the character a WM_CHAR
// carries.
constexpr BYTE VK_PRIOR = 0x21; // Page Up
constexpr BYTE VK_NEXT = 0x22;  // Page Down
constexpr BYTE VK_END = 0x23;
constexpr BYTE VK_HOME = 0x24;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_SNAPSHOT = 0x2C;
constexpr BYTE VK_INSERT = 0x2D;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;
// The keypad digits end at 0x60 + 9 = 0x69, just below VK_MULTIPLY, so a range test must stop
// there.
constexpr BYTE VK_NUMPAD0 = 0x60; // VK_NUMPAD0 + n for keypad digit n
constexpr BYTE VK_MULTIPLY = 0x6A;
constexpr BYTE VK_ADD = 0x6B;
constexpr BYTE VK_SUBTRACT = 0x6D;
constexpr BYTE VK_DECIMAL = 0x6E;
constexpr BYTE VK_DIVIDE = 0x6F;
constexpr BYTE VK_F1 = 0x70; // VK_F1 + n - 1 for Fn, n = 1..12
constexpr BYTE VK_F2 = 0x71;
constexpr BYTE VK_F3 = 0x72;
constexpr BYTE VK_F4 = 0x73;
constexpr BYTE VK_F5 = 0x74;
constexpr BYTE VK_F6 = 0x75;
constexpr BYTE VK_F7 = 0x76;
constexpr BYTE VK_F8 = 0x77;
constexpr BYTE VK_F9 = 0x78;
constexpr BYTE VK_F10 = 0x79;
constexpr BYTE VK_F11 = 0x7A;
constexpr BYTE VK_F12 = 0x7B;
constexpr BYTE VK_NUMLOCK = 0x90;
constexpr BYTE VK_SCROLL = 0x91;
// Punctuation keys do not use their ASCII values: ';' is 0x3B as a character but 0xBA as a key.
constexpr BYTE VK_OEM_1 = 0xBA;      // ';'
constexpr BYTE VK_OEM_PLUS = 0xBB;   // '='
constexpr BYTE VK_OEM_COMMA = 0xBC;  // ','
constexpr BYTE VK_OEM_MINUS = 0xBD;  // '-'
constexpr BYTE VK_OEM_PERIOD = 0xBE; // '.'
constexpr BYTE VK_OEM_2 = 0xBF;      // '/'
constexpr BYTE VK_OEM_3 = 0xC0;      // '`'
constexpr BYTE VK_OEM_4 = 0xDB;      // '['
constexpr BYTE VK_OEM_5 = 0xDC;      // '\'
constexpr BYTE VK_OEM_6 = 0xDD;      // ']'
constexpr BYTE VK_OEM_7 = 0xDE;      // '\''
