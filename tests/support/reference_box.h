// Message boxes to compare the program's with: one of the program's own kind
// shown from the test, and a box captured once it has finished drawing.
#pragma once

#include <X11/Xlib.h>
#include <string>

#include "harness/capture.h"

// Waits for a window titled caption and captures it once two captures in a
// row agree (the box has finished drawing).
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs);
// Shows a box of the program's own kind (MessageBoxA, MB_OK) with the text on
// the display from this process, captures it and answers it. The program's
// boxes draw only their text and button, so equal captures mean equal texts.
// Its users link the real message box (orvessa_platform_seams).
bool CaptureReferenceBox(const std::string& displayName, const char* text, CapturedImage* image);
