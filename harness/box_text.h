// Reading the text of a message box from its capture: the text the caller
// states is drawn by the harness itself, straight through the X server in the
// font the toolkit's boxes ask for, and searched for in the box, pixel for
// pixel, so that a box showing another text (cut short, say) does not pass.
#pragma once

#include <X11/Xlib.h>
#include <string>

#include "harness/capture.h"

// True when every line of text (split at '\n'; empty lines are skipped) is
// found in the captured box, each below the one before. *why says what was
// not found.
bool BoxShowsText(Display* display, const CapturedImage& box, const char* text, std::string* why);
// Waits for a window titled caption and captures it once two captures in a
// row, 100 ms apart, agree (the box has finished drawing), within timeoutMs.
bool CaptureSettledBox(Display* display, const char* caption, CapturedImage* image, int timeoutMs);
