// Display modes through RandR: one more mode offered for a program to change
// to, and the mode the screen shows. Linked apart (orvessa_harness_randr), so
// only the tests that change modes link the RandR library.
#pragma once

#include <X11/Xlib.h>

// Offers one more display mode of the size (as a monitor with several
// would; an Xvfb has only its screen's), for a program to change to. Xvfb
// keeps a client's own modes only while that client stays connected.
bool AddDisplayMode(Display* display, int width, int height);
// The size of the display mode the screen shows now.
bool GetDisplayMode(Display* display, int* width, int* height);
