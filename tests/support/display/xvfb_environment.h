// One private Xvfb for a whole test program, for tests of code that keeps
// the display it first opened (SDL does), with a driver connection to it.
#pragma once

#include <X11/Xlib.h>

#include "harness/xvfb.h"

// Registers a test environment that starts an Xvfb of the screen
// ("WIDTHxHEIGHTxDEPTH") as DISPLAY before the first test, opens *display
// to it, and ends both after the last. Call it from a static initialiser.
bool AddXvfbEnvironment(const char* screen, XvfbServer* server, Display** display);
