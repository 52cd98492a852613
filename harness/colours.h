// Colours in captures: whether a pixel is near a colour, and how many are.
#pragma once

#include "harness/capture.h"

// True when each channel of the RGB pixel lies within tolerance of colour's.
bool IsNearColour(const unsigned char* pixel, const unsigned char* colour, int tolerance);
// Pixels of the capture near colour; a 16-bit screen rounds each channel to
// 5 or 6 bits, so a tolerance of a few dozen still tells colours apart.
int CountColour(const CapturedImage& image, const unsigned char* colour, int tolerance);
