// Colours in captures and in windows: whether a pixel is near a colour, and
// how many are.
#pragma once

#include <X11/Xlib.h>

#include "harness/capture.h"

// True when each channel of the RGB pixel lies within tolerance of colour's.
bool IsNearColour(const unsigned char* pixel, const unsigned char* colour, int tolerance);
// Pixels of the capture near colour; a 16-bit screen rounds each channel to
// 5 or 6 bits, so a tolerance of a few dozen still tells colours apart.
int CountColour(const CapturedImage& image, const unsigned char* colour, int tolerance);
// Pixels of the window's on-screen part near colour, straight from the X
// image where it holds 32-bit pixels of 8-bit channels (a capture converted
// pixel by pixel takes tens of milliseconds, which would blur a latency by
// as much), else through CaptureWindow. -1 when the window is not shown.
int CountColourInWindow(Display* display, Window window, const unsigned char* colour, int tolerance);
