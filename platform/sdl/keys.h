// Keys: the SDL-key to virtual-key tables, the bits of a key message's
// lParam, and the calls that turn SDL's key events into key messages.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "platform/win32.h"

// A key message's lParam, as Win32 packs it.
constexpr DWORD KEY_REPEAT_COUNT_ONE = 1;    // bits 0-15: the repeat count, always 1 here
constexpr int KEY_SCAN_CODE_SHIFT = 16;      // bits 16-23: the scan code
constexpr DWORD KEY_SCAN_CODE_MASK = 0xFF;
constexpr DWORD KEY_ALT_DOWN = 1u << 29;     // the context code: Alt is held
constexpr DWORD KEY_WAS_DOWN = 1u << 30;     // the previous state: down before this message
constexpr DWORD KEY_RELEASED = 1u << 31;     // the transition state: the key is going up

struct KeycodeMapping {
    SDL_Keycode key;
    WPARAM virtualKey;
};

struct ScancodeMapping {
    SDL_Scancode scancode;
    WPARAM virtualKey;
};

// The keypad's keys, by position: their keycodes change with Num Lock,
// their virtual keys (VK_NUMPAD0-9 and the operators) do not. Looked up first.
extern const ScancodeMapping KEYPAD_TABLE[];
extern const size_t KEYPAD_TABLE_SIZE;

// Every other key with a virtual-key code, by the key it types.
extern const KeycodeMapping KEYCODE_TABLE[];
extern const size_t KEYCODE_TABLE_SIZE;

// The virtual-key code of an SDL key, or 0 for a key without one: the
// keypad by position, then the key table, then the key beside left Shift
// by position for layouts where it types a key of its own.
WPARAM VirtualKeyOf(const SDL_Keysym& key);

// A key message's lParam for a press (`down`), an auto-repeated press or a release.
DWORD KeyMessageParam(SDL_Scancode scancode, bool alt, bool down, bool repeat);

// Queues an SDL key event as WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP for keys
// with Alt held, Alt itself and F10.
void QueueKey(const SDL_KeyboardEvent& event);
