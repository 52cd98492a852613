// Window captures through XGetImage, motion from pairs of them, and the
// cursor image through XFixes.
#include "harness/capture.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "harness/x_errors.h"

// One channel of a pixel, scaled to 0..255 from the bits its mask selects.
static unsigned char ChannelOf(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    unsigned long top = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

XImage* GetOnScreenImage(Display* display, Window window, XWindowAttributes* attributes)
{
    // The window may go away under us: then there is no capture.
    IgnoredXErrors ignored(display);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XImage* captured = nullptr;
    if (XGetWindowAttributes(display, window, attributes) && attributes->map_state == IsViewable &&
        XTranslateCoordinates(display, window, attributes->root, 0, 0, &rootX, &rootY, &child)) {
        int left = rootX < 0 ? -rootX : 0;
        int top = rootY < 0 ? -rootY : 0;
        int right = std::min(attributes->width, WidthOfScreen(attributes->screen) - rootX);
        int bottom = std::min(attributes->height, HeightOfScreen(attributes->screen) - rootY);
        if (right > left && bottom > top) {
            captured = XGetImage(display, window, left, top, unsigned(right - left),
                                 unsigned(bottom - top), AllPlanes, ZPixmap);
        }
    }
    return captured;
}

// Fetches the on-screen part and converts each pixel through the window's visual.
bool CaptureWindow(Display* display, Window window, CapturedImage* image)
{
    XWindowAttributes attributes;
    XImage* captured = GetOnScreenImage(display, window, &attributes);
    if (!captured) {
        return false;
    }
    image->width = captured->width;
    image->height = captured->height;
    image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    unsigned char* out = image->rgb.data();
    const Visual* visual = attributes.visual;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(captured, x, y);
            *out++ = ChannelOf(pixel, visual->red_mask);
            *out++ = ChannelOf(pixel, visual->green_mask);
            *out++ = ChannelOf(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(captured);
    return true;
}

// Sizes first, then every byte.
bool CapturesDiffer(const CapturedImage& first, const CapturedImage& second)
{
    return first.width != second.width || first.height != second.height ||
           first.rgb != second.rgb;
}

// Compares pairs of captures taken apart until they differ (moving) or
// match (still), as asked, within timeoutMs.
static bool WaitForMotion(Display* display, Window window, bool moving, int apartMs, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        CapturedImage first;
        CapturedImage second;
        if (CaptureWindow(display, window, &first)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(apartMs));
            if (CaptureWindow(display, window, &second) &&
                CapturesDiffer(first, second) == moving) {
                return true;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

// Frames 50 ms apart differ while the cube turns.
bool WaitUntilDrawing(Display* display, Window window, int timeoutMs)
{
    return WaitForMotion(display, window, true, 50, timeoutMs);
}

// Frames 300 ms apart agree once nothing is drawn.
bool WaitUntilStill(Display* display, Window window, int timeoutMs)
{
    return WaitForMotion(display, window, false, 300, timeoutMs);
}

// Hidden means every pixel of the cursor image is transparent.
bool IsCursorHidden(Display* display)
{
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) {
        return false;
    }
    bool hidden = true;
    size_t count = size_t(cursor->width) * size_t(cursor->height);
    for (size_t index = 0; index < count && hidden; ++index) {
        // Each pixel is ARGB in the low 32 bits of an unsigned long.
        hidden = ((cursor->pixels[index] >> 24) & 0xFF) == 0;
    }
    XFree(cursor);
    return hidden;
}
