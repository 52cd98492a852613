// Message boxes of the program read once they have finished drawing: their
// captures, and whether they show a text the test states.
#pragma once

#include <X11/Xlib.h>
#include <string>

#include "harness/capture.h"

// Waits for a window titled caption and captures it once two captures in a
// row agree (the box has finished drawing).
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs);
// Captures the settled box of that caption and checks that it shows the text
// (BoxShowsText: drawn by the harness, never by the box under test), within
// timeoutMs; *why says what was wrong.
bool SettledBoxShowsText(Display* display, const char* caption, const char* text, int timeoutMs,
                         std::string* why);
