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
