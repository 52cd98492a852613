// What the X server says of the program's windows and pointer, as the tests
// check it: a window's size, and the pointer's hiding once it has settled.
#pragma once

#include <X11/Xlib.h>

// Whether the window is width x height pixels.
bool WindowIs(Display* display, Window window, int width, int height);
// Whether the X server shows the cursor hidden (or not), once the program
// and the server have caught up, within a generous bound.
bool CursorHiddenSettles(Display* display, bool hidden);
