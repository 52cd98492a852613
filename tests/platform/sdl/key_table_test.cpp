// The SDL-key to virtual-key tables, every entry against Win32's own codes
// written out here, and the bits of a key message's lParam; no display.
#include <gtest/gtest.h>

#include <map>

#include "platform/sdl/keys.h"

namespace {

// Win32's virtual-key code of each key the backend maps, by SDL key.
std::map<SDL_Keycode, WPARAM> ExpectedKeycodes()
{
    // Left and right Shift, Ctrl and Alt share one code each (0x10, 0x11, 0x12), while the two GUI
    // keys keep separate codes, 0x5B and 0x5C.
    std::map<SDL_Keycode, WPARAM> expected = {
        {SDLK_F1, 0x70}, {SDLK_F2, 0x71}, {SDLK_F3, 0x72}, {SDLK_F4, 0x73},
        {SDLK_F5, 0x74}, {SDLK_F6, 0x75}, {SDLK_F7, 0x76}, {SDLK_F8, 0x77},
        {SDLK_F9, 0x78}, {SDLK_F10, 0x79}, {SDLK_F11, 0x7A}, {SDLK_F12, 0x7B},
        {SDLK_ESCAPE, 0x1B}, {SDLK_RETURN, 0x0D}, {SDLK_SPACE, 0x20}, {SDLK_TAB, 0x09},
        {SDLK_BACKSPACE, 0x08}, {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27},
        {SDLK_DOWN, 0x28}, {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11},
        {SDLK_RCTRL, 0x11}, {SDLK_LALT, 0x12}, {SDLK_RALT, 0x12}, {SDLK_LGUI, 0x5B},
        {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D}, {SDLK_INSERT, 0x2D}, {SDLK_DELETE, 0x2E},
        {SDLK_HOME, 0x24}, {SDLK_END, 0x23}, {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
        {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14}, {SDLK_NUMLOCKCLEAR, 0x90},
        {SDLK_SCROLLLOCK, 0x91}, {SDLK_PRINTSCREEN, 0x2C},
        {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
        {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0},
        {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD},
        {SDLK_QUOTE, 0xDE}, {SDLK_LESS, 0xE2},
    };
    // Letters and digits are their upper-case ASCII codes.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // SDL names a letter key by its lower-case character, so 'a' (0x61) becomes 0x41 and 'z'
        // (0x7A) becomes 0x5A.
        expected[SDL_Keycode(letter)] = WPARAM(letter - 'a' + 'A');
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        // These are the main-row digits, 0x30 to 0x39; the keypad's digits have codes of their
        // own, from 0x60.
        expected[SDL_Keycode(digit)] = WPARAM(digit);
    }
    return expected;
}

// The keypad's codes by position: VK_NUMPAD0-9 (0x60-0x69) and the operators.
std::map<SDL_Scancode, WPARAM> ExpectedKeypad()
{
    // The operators are not a continuous run: 0x6C is skipped between plus and minus. Enter has no
    // keypad code and shares 0x0D with Return.
    return {
        {SDL_SCANCODE_KP_0, 0x60}, {SDL_SCANCODE_KP_1, 0x61}, {SDL_SCANCODE_KP_2, 0x62},
        {SDL_SCANCODE_KP_3, 0x63}, {SDL_SCANCODE_KP_4, 0x64}, {SDL_SCANCODE_KP_5, 0x65},
        {SDL_SCANCODE_KP_6, 0x66}, {SDL_SCANCODE_KP_7, 0x67}, {SDL_SCANCODE_KP_8, 0x68},
        {SDL_SCANCODE_KP_9, 0x69}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
        {SDL_SCANCODE_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_PERIOD, 0x6E},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_KP_ENTER, 0x0D},
    };
}

SDL_Keysym Key(SDL_Keycode key, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN)
{
    // Zeroing the rest, modifiers included, leaves the symbol and the position as the only inputs
    // a lookup can differ on.
    SDL_Keysym keysym = {};
    keysym.sym = key;
    keysym.scancode = scancode;
    return keysym;
}

// Compares in both directions: the first loop catches a table entry that is unexpected or has the
// wrong code, the second an expected key that the lookup does not find.
TEST(KeyTableTest, EveryKeyMapsToItsWin32Code)
{
    std::map<SDL_Keycode, WPARAM> expected = ExpectedKeycodes();
    for (size_t index = 0; index < KEYCODE_TABLE_SIZE; ++index) {
        SDL_Keycode key = KEYCODE_TABLE[index].key;
        SCOPED_TRACE(SDL_GetKeyName(key));
        // Must stop the test here, because expected[key] on an absent key would insert it with
        // code 0 and the second loop would then visit it.
        ASSERT_EQ(expected.count(key), 1u) << "a key this test does not know";
        EXPECT_EQ(KEYCODE_TABLE[index].virtualKey, expected[key]);
    }
    for (const auto& entry : expected) {
        SCOPED_TRACE(SDL_GetKeyName(entry.first));
        // No position is given, so the code has to come from the key symbol alone.
        EXPECT_EQ(VirtualKeyOf(Key(entry.first)), entry.second) << "missing from the table";
    }
}

TEST(KeyTableTest, KeypadMapsByPositionWhateverNumLockMakesItType)
{
    std::map<SDL_Scancode, WPARAM> expected = ExpectedKeypad();
    for (size_t index = 0; index < KEYPAD_TABLE_SIZE; ++index) {
        SDL_Scancode scancode = KEYPAD_TABLE[index].scancode;
        SCOPED_TRACE(SDL_GetScancodeName(scancode));
        ASSERT_EQ(expected.count(scancode), 1u) << "a key this test does not know";
        EXPECT_EQ(KEYPAD_TABLE[index].virtualKey, expected[scancode]);
    }
    for (const auto& entry : expected) {
        SCOPED_TRACE(SDL_GetScancodeName(entry.first));
        // The unknown symbol leaves the position as the only source of the code.
        EXPECT_EQ(VirtualKeyOf(Key(SDLK_UNKNOWN, entry.first)), entry.second);
    }
    // Num Lock off: keypad 0 types Insert, keypad Enter types Return.
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_INSERT, SDL_SCANCODE_KP_0)), WPARAM(0x60));
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_RETURN, SDL_SCANCODE_KP_ENTER)), WPARAM(0x0D));
    // By symbol alone Page Up would give 0x21; the keypad position has to win and give 0x69.
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_PAGEUP, SDL_SCANCODE_KP_9)), WPARAM(0x69));
}

// Together with the keypad test this fixes the order of precedence: keypad position first, then
// the key symbol, then the position beside left Shift.
TEST(KeyTableTest, TheKeyBesideLeftShiftAndUnknownKeys)
{
    // Where the key beside left Shift types nothing the table knows, its
    // position still makes it VK_OEM_102; what it types wins otherwise.
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_UNKNOWN, SDL_SCANCODE_NONUSBACKSLASH)), WPARAM(0xE2));
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_BACKSLASH, SDL_SCANCODE_NONUSBACKSLASH)), WPARAM(0xDC));
    // 0 is the answer for a key without a mapping, so no table entry may use it as a code.
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_UNKNOWN)), 0u);
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP)), 0u);
    // Being on the keypad is not enough: this key is in neither expected map, and it must not be
    // taken for the main equals key, 0xBB.
    EXPECT_EQ(VirtualKeyOf(Key(SDLK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS)), 0u);
}

TEST(KeyTableTest, KeyMessageParamPacksWin32sBits)
{
    // The low word is the repeat count, 1 in each case, and the scan code starts at bit 16. Bit 29
    // (0x20000000) is Alt, bit 30 (0x40000000) says the key was already down, and bit 31
    // (0x80000000) marks a release. A release therefore sets bits 30 and 31, giving 0xC0 at the
    // top, and Alt makes that 0xE0.
    const struct {
        const char* what;
        bool alt;
        bool down;
        bool repeat;
        DWORD expected;
    } cases[] = {
        {"first press", false, true, false, 0x001E0001u},
        {"auto-repeat", false, true, true, 0x401E0001u},
        {"release", false, false, false, 0xC01E0001u},
        {"press with Alt", true, true, false, 0x201E0001u},
        {"release with Alt", true, false, false, 0xE01E0001u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMessageParam(SDL_Scancode(0x1E), c.alt, c.down, c.repeat), c.expected)
            << c.what;
    }
    // 0x1E5 is cut to 0xE5. Uncut, its ninth bit would land on bit 24, Win32's extended-key flag,
    // and give 0x01E50001.
    EXPECT_EQ(KeyMessageParam(SDL_Scancode(0x1E5), false, true, false), 0x00E50001u)
        << "the scan code keeps its low 8 bits";
}

}  // namespace
