// The SDL-key to virtual-key tables, SDL's key events as key messages, and
// TranslateMessage's characters.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include "platform/sdl/keys.h"

#include "platform/sdl/sdl_video.h"

// Turns SDL keyboard events into Win32 key messages, and key-down messages into character
// messages. QueueKey picks the target window, maps the key with VirtualKeyOf, packs its details
// with KeyMessageParam and queues the result. TranslateMessage works on a key message afterwards
// and queues a separate character message for the same window. The tables are constant; the shared
// state is the platform record, read for the focused window and for whether video is ready.
const ScancodeMapping KEYPAD_TABLE[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},     {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2}, {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4}, {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6}, {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8}, {SDL_SCANCODE_KP_9, VK_NUMPAD9},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE}, {SDL_SCANCODE_KP_ENTER, VK_RETURN},
};
// The header declares the table without a bound, so its length is taken here, where the rows are
// visible.
const size_t KEYPAD_TABLE_SIZE = sizeof KEYPAD_TABLE / sizeof KEYPAD_TABLE[0];

// Letter codes are the upper-case ASCII values, while SDL's keycodes are lower case. Left and
// right Shift, Ctrl and Alt share one code each, so a message's virtual key does not tell the
// sides apart.
const KeycodeMapping KEYCODE_TABLE[] = {
    {SDLK_a, 'A'}, {SDLK_b, 'B'}, {SDLK_c, 'C'}, {SDLK_d, 'D'}, {SDLK_e, 'E'}, {SDLK_f, 'F'},
    {SDLK_g, 'G'}, {SDLK_h, 'H'}, {SDLK_i, 'I'}, {SDLK_j, 'J'}, {SDLK_k, 'K'}, {SDLK_l, 'L'},
    {SDLK_m, 'M'}, {SDLK_n, 'N'}, {SDLK_o, 'O'}, {SDLK_p, 'P'}, {SDLK_q, 'Q'}, {SDLK_r, 'R'},
    {SDLK_s, 'S'}, {SDLK_t, 'T'}, {SDLK_u, 'U'}, {SDLK_v, 'V'}, {SDLK_w, 'W'}, {SDLK_x, 'X'},
    {SDLK_y, 'Y'}, {SDLK_z, 'Z'},
    {SDLK_0, '0'}, {SDLK_1, '1'}, {SDLK_2, '2'}, {SDLK_3, '3'}, {SDLK_4, '4'},
    {SDLK_5, '5'}, {SDLK_6, '6'}, {SDLK_7, '7'}, {SDLK_8, '8'}, {SDLK_9, '9'},
    {SDLK_F1, VK_F1},      {SDLK_F2, VK_F1 + 1},  {SDLK_F3, VK_F1 + 2},  {SDLK_F4, VK_F4},
    {SDLK_F5, VK_F1 + 4},  {SDLK_F6, VK_F1 + 5},  {SDLK_F7, VK_F1 + 6},  {SDLK_F8, VK_F1 + 7},
    {SDLK_F9, VK_F1 + 8},  {SDLK_F10, VK_F10},    {SDLK_F11, VK_F1 + 10}, {SDLK_F12, VK_F12},
    {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_RETURN, VK_RETURN},     {SDLK_SPACE, VK_SPACE},
    {SDLK_TAB, VK_TAB},           {SDLK_BACKSPACE, VK_BACK},
    {SDLK_LEFT, VK_LEFT},         {SDLK_RIGHT, VK_RIGHT},       {SDLK_UP, VK_UP},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},     {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},         {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, VK_LWIN},         {SDLK_RGUI, VK_RWIN},         {SDLK_APPLICATION, VK_APPS},
    {SDLK_INSERT, VK_INSERT},     {SDLK_DELETE, VK_DELETE},
    {SDLK_HOME, VK_HOME},         {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},      {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},  {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_SEMICOLON, VK_OEM_1},   {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},   {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},   {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},      {SDLK_LESS, VK_OEM_102},
};
const size_t KEYCODE_TABLE_SIZE = sizeof KEYCODE_TABLE / sizeof KEYCODE_TABLE[0];

WPARAM VirtualKeyOf(const SDL_Keysym& key)
{
    for (size_t index = 0; index < KEYPAD_TABLE_SIZE; ++index) {
        if (KEYPAD_TABLE[index].scancode == key.scancode) {
            return KEYPAD_TABLE[index].virtualKey;
        }
    }
    // The keycode follows the keyboard layout: on a French layout the key in the US Q position
    // reports SDLK_a and so gives 'A'.
    for (size_t index = 0; index < KEYCODE_TABLE_SIZE; ++index) {
        if (KEYCODE_TABLE[index].key == key.sym) {
            return KEYCODE_TABLE[index].virtualKey;
        }
    }
    // Reached only when the keycode has no row. If the layout makes this key type a backslash, the
    // table has already answered VK_OEM_5.
    return key.scancode == SDL_SCANCODE_NONUSBACKSLASH ? VK_OEM_102 : 0;
}

DWORD KeyMessageParam(SDL_Scancode scancode, bool alt, bool down, bool repeat)
{
    // The scan code is SDL's own number, masked so that a value over 255 cannot spill into the
    // flag bits. SDL_SCANCODE_A is 4, so a first press without Alt gives 0x00040001.
    DWORD lParam = KEY_REPEAT_COUNT_ONE |
                   ((DWORD(scancode) & KEY_SCAN_CODE_MASK) << KEY_SCAN_CODE_SHIFT);
    if (alt) {
        lParam |= KEY_ALT_DOWN;
    }
    // A release counts as previously down too: letting go of A without Alt gives 0xC0040001, an
    // auto-repeat 0x40040001.
    if (!down || repeat) {
        lParam |= KEY_WAS_DOWN;
    }
    if (!down) {
        lParam |= KEY_RELEASED;
    }
    return lParam;
}

void QueueKey(const SDL_KeyboardEvent& event)
{
    PlatformWindow* window = FindSdlWindow(event.windowID);
    // Just after a window is made (every fullscreen switch makes one) SDL
    // may not yet know it has the keyboard and reports no window; the key
    // still belongs to the window that SetFocus gave the keyboard.
    if (!window && event.windowID == 0) {
        window = FindWindowRecord(platform.focus);
    }
    WPARAM virtualKey = VirtualKeyOf(event.keysym);
    if (!window || virtualKey == 0) {
        return;
    }
    bool down = event.type == SDL_KEYDOWN;
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    // Alt is tested by its virtual key as well, because the modifier state no longer includes it
    // when its own release is reported.
    bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
    DWORD lParam = KeyMessageParam(event.keysym.scancode, alt, down, event.repeat != 0);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueueMessage(window, message, virtualKey, LPARAM(lParam));
}

// The character a key-down types, or 0; letters are lower case unless Shift
// or Caps Lock is on. Only the plain ASCII keys make characters.
static char CharacterOfKey(WPARAM virtualKey)
{
    // The modifiers are those held at translation time, not when the key message was queued.
    SDL_Keymod mods = platform.videoReady ? SDL_GetModState() : KMOD_NONE;
    // Shift and Caps Lock cancel each other, so both together give lower case.
    bool upper = ((mods & KMOD_SHIFT) != 0) != ((mods & KMOD_CAPS) != 0);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return char(upper ? virtualKey : virtualKey - 'A' + 'a');
    }
    // These virtual keys equal their ASCII codes, so no conversion is needed. Shift is ignored
    // here: Shift with 1 still gives '1'.
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE ||
        virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_BACK ||
        virtualKey == VK_TAB) {
        return char(virtualKey);
    }
    return 0;
}

// As Win32's: nonzero for every key message, whether it made a character or
// not; zero for any other message.
BOOL TranslateMessage(const MSG* message)
{
    if (!message) {
        return FALSE;
    }
    if (message->message == WM_KEYUP || message->message == WM_SYSKEYUP) {
        return TRUE;
    }
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) {
        return FALSE;
    }
    char character = CharacterOfKey(message->wParam);
    if (character == 0) {
        return TRUE;
    }
    // The character keeps the key-down's lParam, and an auto-repeated key-down makes another
    // character each time it is translated.
    QueueMessage(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                 WPARAM(static_cast<unsigned char>(character)), message->lParam);
    return TRUE;
}
