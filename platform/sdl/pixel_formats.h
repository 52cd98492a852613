// Pixel formats: what the display offers, and the choice of the closest
// offer for a PIXELFORMATDESCRIPTOR request. The choice is a plain function
// over an array, with no display, so it is tested on its own.
#pragma once

#include <cstddef>

#include "platform/win32.h"

// One frame-buffer configuration of the display, as a pixel format. Colour
// bits are the colour buffer's size (16 for 5-6-5, 24 for 8-8-8, 32 with
// alpha), as desktop depths are counted.
struct PixelFormatOffer {
    bool windowRgba;  // RGBA, renderable, for windows: usable as a pixel format at all
    bool doubleBuffered;
    int colour;
    int red;  // the channels: read for the format being set, not for the choice
    int green;
    int blue;
    int alpha;
    int depth;
    int stencil;
};

// The number (1-based) of the offer that meets the request with the least
// excess, the first of equals: an RGBA request for OpenGL, met by a window
// RGBA offer, double-buffered when asked, with at least the requested colour,
// depth, stencil and alpha bits. Excess weighs colour 4, depth 2, stencil 1
// and single buffering 1. 0 when no offer meets it.
int ChooseClosestFormat(const PixelFormatOffer* offers, size_t count,
                        const PIXELFORMATDESCRIPTOR& request);
