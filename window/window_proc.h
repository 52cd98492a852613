// The render window's procedure and the state it feeds: keys down, whether
// the window is active. Main thread only (docs/conventions.md).
#pragma once

#include "platform/win32.h"

extern bool KeyTable[256];
// Set by every key-down and cleared only by the main loop once it has acted
// on the key, so that a tap whose press and release both arrive before the
// loop looks still counts once. KeyTable alone would say "up" again by then.
extern bool keyPressLatch[256];
extern bool windowActive;

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
