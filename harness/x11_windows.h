// Finding the program's windows on an X server and acting on them as a
// window manager would: by title, focus, close requests, minimising.
#pragma once

#include <X11/Xlib.h>

#include <vector>

// XOpenDisplay of the named display (":N"); nullptr when it cannot be opened.
Display* OpenDriverDisplay(const char* name);

// The viewable (shown) window anywhere in the tree whose name is title (UTF-8
// _NET_WM_NAME or WM_NAME), waiting up to timeoutMs. 0 if none. Hidden and
// minimised (unmapped) windows are not found.
Window FindWindowByTitle(Display* display, const char* title, int timeoutMs);
// How long a window must stay shown to be the one a person sees: early in
// a start a first window of the title may be shown for a moment and then
// replaced (a GL window made again for its pixel format).
constexpr int STEADY_WINDOW_MS = 60;
// The shown window titled title that is still the shown one steadyMs after
// it was first seen (the same window at two looks that far apart), waiting
// up to timeoutMs; 0 if none.
Window FindSteadyWindowByTitle(Display* display, const char* title, int timeoutMs,
                               int steadyMs = STEADY_WINDOW_MS);
// True once no window, shown or hidden, has that title any more, within timeoutMs.
bool WaitForNoWindowTitled(Display* display, const char* title, int timeoutMs);
// A shown window titled title other than notThis (the window a switch
// replaced) that stays (as FindSteadyWindowByTitle), waiting up to
// timeoutMs; 0 if none.
Window WaitForNewWindow(Display* display, const char* title, Window notThis, int timeoutMs);

// Gives the window the keyboard focus, as a click on it would (no window
// manager under Xvfb does it), once it is viewable; false if it does not
// become viewable within a generous bound.
bool FocusWindow(Display* display, Window window);

// A WM_DELETE_WINDOW client message, as a window manager sends on the close button.
bool SendCloseRequest(Display* display, Window window);

// The window's size in pixels (its client area for our windows).
bool GetWindowSize(Display* display, Window window, int* width, int* height);
// Where the window's top-left corner lies on the screen, and its size.
bool GetWindowGeometryOnScreen(Display* display, Window window, int* x, int* y, int* width,
                               int* height);

// The window's 32-bit property of the given type as a list of longs; empty
// when it is not set.
std::vector<long> LongsOf(Display* display, Window window, const char* name, Atom type);
// What a window manager (or the toolkit, without one) has said of the window:
// whether _NET_WM_STATE holds the named state atom ("_NET_WM_STATE_FULLSCREEN").
bool HasNetWmState(Display* display, Window window, const char* state);
// Whether the window asks window managers for no decorations (the Motif
// hints), as a borderless window does and a fullscreen one need not.
bool AsksForNoDecorations(Display* display, Window window);
// Whether a window manager has put the window in a frame of its own: its
// parent is not the root, and _NET_FRAME_EXTENTS gives it a border or title.
bool IsFramed(Display* display, Window window);
// The close button as a window manager has it pressed: a _NET_CLOSE_WINDOW
// request to the root window, which the window manager answers with its
// WM_DELETE_WINDOW message to the window.
bool AskWindowManagerToClose(Display* display, Window window);

// Iconify / map again, as a window manager's minimise and restore do: the
// state properties and the window unmapped, or mapped again.
bool MinimiseWindow(Display* display, Window window);
bool RestoreWindow(Display* display, Window window);
// Minimise and restore by the window's state properties alone, as a window
// manager announces them, leaving the window mapped so that it can still be
// captured while the program believes it minimised.
bool MarkMinimised(Display* display, Window window, bool minimised);
