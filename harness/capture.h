// What a window shows, read back from the X server: captures clipped to the
// screen, whether the picture moves or stands still, and the cursor.
#pragma once

#include <X11/Xlib.h>
#include <vector>

struct CapturedImage {
    int width;
    int height;
    std::vector<unsigned char> rgb;  // width x height x 3, top row first
};

// XGetImage of the part of the window that lies on the screen (of the window
// itself, not the root: SDL's GL windows use a different visual, which a root
// capture garbles), converted to RGB. Without a window manager a framed
// window sits at its client offset and may run past the edge of the screen,
// where a capture of the whole window is refused. False when the window is
// not shown (or went away).
bool CaptureWindow(Display* display, Window window, CapturedImage* image);

// The raw XGetImage of that on-screen part, for readers that take the pixels
// straight from the X image; the window's attributes (its visual among them)
// go to attributes. Null when the window is not shown (or went away); the
// caller destroys the image.
XImage* GetOnScreenImage(Display* display, Window window, XWindowAttributes* attributes);

// True when two captures differ in size or in some pixel.
bool CapturesDiffer(const CapturedImage& first, const CapturedImage& second);

// Waits, within timeoutMs, for the picture to move (two captures 50 ms
// apart that differ) or to stand still (two captures 300 ms apart that are
// equal).
bool WaitUntilDrawing(Display* display, Window window, int timeoutMs);
bool WaitUntilStill(Display* display, Window window, int timeoutMs);

// True when the pointer's current cursor image is fully transparent (XFixes).
bool IsCursorHidden(Display* display);
