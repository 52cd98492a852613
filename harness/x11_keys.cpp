// Key events through the XTest extension.
#include "harness/x11_keys.h"

#include <X11/extensions/XTest.h>

#include "harness/x11_windows.h"

// One XTest key event for the keysym's key code.
static bool FakeKey(Display* display, unsigned long keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) {
        return false;
    }
    bool sent = XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime) != 0;
    XFlush(display);
    return sent;
}

// The key goes down and stays down.
bool PressKey(Display* display, unsigned long keysym)
{
    return FakeKey(display, keysym, true);
}

// The key comes up.
bool ReleaseKey(Display* display, unsigned long keysym)
{
    return FakeKey(display, keysym, false);
}

// Down and up at once, as a quick press is.
bool TapKey(Display* display, unsigned long keysym)
{
    return PressKey(display, keysym) && ReleaseKey(display, keysym);
}

// The event is addressed to the window itself, as if the pointer were over
// it; the server marks it send_event, which the program cannot refuse.
bool SendKeyEvent(Display* display, Window window, unsigned long keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) {
        return false;
    }
    XKeyEvent event = {};
    event.type = press ? KeyPress : KeyRelease;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = code;
    long mask = press ? KeyPressMask : KeyReleaseMask;
    bool sent = XSendEvent(display, window, True, mask, reinterpret_cast<XEvent*>(&event)) != 0;
    XFlush(display);
    return sent;
}

// The key codes down in the server's key map, as text ("9 50").
static std::string KeysDown(Display* display)
{
    char keys[32];
    XQueryKeymap(display, keys);
    std::string down;
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) {
            down += (down.empty() ? "" : " ") + std::to_string(code);
        }
    }
    return down;
}

// One release for each key down, then the key map read again once the
// server has taken them.
bool ReleaseHeldKeys(Display* display, std::string* held)
{
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) {
            XTestFakeKeyEvent(display, unsigned(code), False, CurrentTime);
        }
    }
    XSync(display, False);
    *held = KeysDown(display);
    return held->empty();
}

bool IsKeyHeld(Display* display, unsigned long keysym)
{
    KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    char keys[32];
    XQueryKeymap(display, keys);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// The focused window is the one that receives the tap.
bool TapKeyOn(Display* display, Window window, unsigned long keysym)
{
    return FocusWindow(display, window) && TapKey(display, keysym);
}

// The focused window is the one that receives the press.
bool PressKeyOn(Display* display, Window window, unsigned long keysym)
{
    return FocusWindow(display, window) && PressKey(display, keysym);
}

// A box is found by its caption, as a person reads it.
bool AnswerMessageBox(Display* display, const char* caption, unsigned long keysym, int timeoutMs)
{
    Window box = FindWindowByTitle(display, caption, timeoutMs);
    return box != 0 && TapKeyOn(display, box, keysym);
}
