// Keys pressed through XTest as a person would, alone or on a window that is
// first given the keyboard, and message boxes answered by their caption.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Key press and release of an X keysym through XTest (XK_Escape, XK_F1, XK_a, ...).
bool PressKey(Display* display, unsigned long keysym);
bool ReleaseKey(Display* display, unsigned long keysym);
bool TapKey(Display* display, unsigned long keysym);

// One key event sent to the window alone with XSendEvent, as automation and
// remote-control tools send it: the server's key map is not changed, so a
// press sent this way has no release unless one is sent too.
bool SendKeyEvent(Display* display, Window window, unsigned long keysym, bool press);

// Releases, through XTest, every key the X server holds down (XQueryKeymap):
// a key left held by an earlier run (a press sent as a window closed) would
// reach the next program's window as a press the moment it is focused.
// False, with the key codes still down in *held, when some stay down.
bool ReleaseHeldKeys(Display* display, std::string* held);
// Whether the key of the keysym is down at the X server.
bool IsKeyHeld(Display* display, unsigned long keysym);

// Gives the window the keyboard focus (there is no window manager to do so),
// then taps the key, or presses it for the caller to release once its
// effect is seen: a program that reads a key while it is held may see a
// tap's press and release arrive before it looks.
bool TapKeyOn(Display* display, Window window, unsigned long keysym);
bool PressKeyOn(Display* display, Window window, unsigned long keysym);

// Waits up to timeoutMs for a shown window captioned caption (a message box)
// and answers it with the key.
bool AnswerMessageBox(Display* display, const char* caption, unsigned long keysym, int timeoutMs);
