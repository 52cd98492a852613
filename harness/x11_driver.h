// Drives a program's window through the X server the way a person would:
// finds it by title, presses keys with XTest, asks it to close with
// WM_DELETE_WINDOW, and captures what it shows. Used by the end-to-end tests
// and by the headless demo run.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <vector>

struct CapturedImage {
    int width;
    int height;
    std::vector<unsigned char> rgb;  // width x height x 3, top row first
};

// XOpenDisplay of the named display (":N"); nullptr when it cannot be opened.
Display* OpenDriverDisplay(const char* name);

// The viewable (shown) window anywhere in the tree whose name is title (UTF-8
// _NET_WM_NAME or WM_NAME), waiting up to timeoutMs. 0 if none. Hidden and
// minimised (unmapped) windows are not found.
Window FindWindowByTitle(Display* display, const char* title, int timeoutMs);
// True once no window, shown or hidden, has that title any more, within timeoutMs.
bool WaitForNoWindowTitled(Display* display, const char* title, int timeoutMs);

// Key press and release of an X keysym through XTest (XK_Escape, XK_F1, XK_a, ...).
bool PressKey(Display* display, unsigned long keysym);
bool ReleaseKey(Display* display, unsigned long keysym);
bool TapKey(Display* display, unsigned long keysym);

// Gives the window the keyboard focus, as a click on it would (no window
// manager under Xvfb does it); waits until it is viewable, up to a second.
bool FocusWindow(Display* display, Window window);

// A WM_DELETE_WINDOW client message, as a window manager sends on the close button.
bool SendCloseRequest(Display* display, Window window);

// The window's size in pixels (its client area for our windows).
bool GetWindowSize(Display* display, Window window, int* width, int* height);

// XGetImage of the window itself (not the root: SDL's GL windows use a
// different visual, which a root capture garbles), converted to RGB.
bool CaptureWindow(Display* display, Window window, CapturedImage* image);

// True when the pointer's current cursor image is fully transparent (XFixes).
bool IsCursorHidden(Display* display);

// Iconify / map again, as a window manager's minimise and restore do.
bool MinimiseWindow(Display* display, Window window);
bool RestoreWindow(Display* display, Window window);
