// The render window's procedure and the state it feeds: keys down, whether
// the window is active.
#pragma once

#include "platform/win32.h"

extern bool KeyTable[256];
extern bool windowActive;

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
