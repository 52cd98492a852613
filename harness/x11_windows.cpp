// Windows found by title and handled through Xlib as a window manager would.
#include "harness/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "harness/x_errors.h"

// How often the waiting calls look again.
static const int POLL_INTERVAL_MS = 20;
// How long a window may take to become viewable before it is focused.
static const int VIEWABLE_WAIT_MS = 10000;

// Milliseconds on the monotonic clock, for deadlines.
static long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Between two looks, so that polling leaves the X server and the program time.
static void PauseBeforeLookingAgain()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_INTERVAL_MS));
}

// A connection of the driver's own, apart from the program's.
Display* OpenDriverDisplay(const char* name)
{
    return XOpenDisplay(name);
}

// The window's title: its UTF-8 _NET_WM_NAME if set, else WM_NAME.
static std::string TitleOf(Display* display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    if (!title.empty()) {
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Viewable: mapped, and every ancestor mapped too.
static bool IsMappedAndViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Walks the whole tree below `window` for ones titled `title`: the first
// viewable one into *viewable, the first of any state into *any.
static void SearchTree(Display* display, Window window, const std::string& title,
                       Window* viewable, Window* any)
{
    if (TitleOf(display, window) == title) {
        if (*any == 0) {
            *any = window;
        }
        if (*viewable == 0 && IsMappedAndViewable(display, window)) {
            *viewable = window;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int index = 0; index < count && *viewable == 0; ++index) {
        SearchTree(display, children[index], title, viewable, any);
    }
    if (children) {
        XFree(children);
    }
}

// One look over the tree: the first viewable match, and whether any window
// (shown or not) has the title.
static Window LookForTitle(Display* display, const char* title, bool* anyFound)
{
    Window viewable = 0;
    Window any = 0;
    {
        IgnoredXErrors ignored(display);
        SearchTree(display, DefaultRootWindow(display), title, &viewable, &any);
    }
    *anyFound = any != 0;
    return viewable;
}

// Only shown windows count: a program's hidden windows (such as one made
// before its pixel format is set, then replaced) are not what a person sees.
Window FindWindowByTitle(Display* display, const char* title, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    for (;;) {
        bool any = false;
        Window found = LookForTitle(display, title, &any);
        if (found != 0 || NowMs() >= deadline) {
            return found;
        }
        PauseBeforeLookingAgain();
    }
}

// A window seen is a candidate until it has been the first shown one of
// its title at every look for steadyMs; one that goes, or gives way to
// another, starts the count again with that other.
Window FindSteadyWindowByTitle(Display* display, const char* title, int timeoutMs, int steadyMs)
{
    long long deadline = NowMs() + timeoutMs;
    Window candidate = 0;
    long long seenSince = 0;
    for (;;) {
        bool any = false;
        Window found = LookForTitle(display, title, &any);
        long long now = NowMs();
        if (found != candidate) {
            candidate = found;
            seenSince = now;
        } else if (found != 0 && now - seenSince >= steadyMs) {
            return found;
        }
        if (now >= deadline) {
            return 0;
        }
        PauseBeforeLookingAgain();
    }
}

// Looks until no window of any state carries the title.
bool WaitForNoWindowTitled(Display* display, const char* title, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    for (;;) {
        bool any = false;
        LookForTitle(display, title, &any);
        if (!any) {
            return true;
        }
        if (NowMs() >= deadline) {
            return false;
        }
        PauseBeforeLookingAgain();
    }
}

// Looks until the shown window of that title is another than the old one,
// and stays.
Window WaitForNewWindow(Display* display, const char* title, Window notThis, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    do {
        Window found = FindWindowByTitle(display, title, 0);
        if (found != 0 && found != notThis) {
            long long left = deadline - NowMs();
            found = FindSteadyWindowByTitle(display, title, int(left > 0 ? left : 0));
            if (found != 0 && found != notThis) {
                return found;
            }
        }
        PauseBeforeLookingAgain();
    } while (NowMs() < deadline);
    return 0;
}

// Focusing a window before it is viewable is an X error, so wait for that first.
bool FocusWindow(Display* display, Window window)
{
    IgnoredXErrors ignored(display);
    long long deadline = NowMs() + VIEWABLE_WAIT_MS;
    bool viewable = IsMappedAndViewable(display, window);
    while (!viewable && NowMs() < deadline) {
        PauseBeforeLookingAgain();
        viewable = IsMappedAndViewable(display, window);
    }
    if (viewable) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    }
    return viewable;
}

// A 32-bit client message about the window with its first two values, sent
// to the destination with the event mask given, and flushed.
static bool SendClientMessage(Display* display, Window destination, long eventMask, Window window,
                              const char* type, long first, long second)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    bool sent = XSendEvent(display, destination, False, eventMask, &event) != 0;
    XFlush(display);
    return sent;
}

// The message a window manager sends when its close button is pressed.
bool SendCloseRequest(Display* display, Window window)
{
    return SendClientMessage(display, window, NoEventMask, window, "WM_PROTOCOLS",
                             long(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime);
}

// The size from the window's attributes.
bool GetWindowSize(Display* display, Window window, int* width, int* height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return false;
    }
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

// Under Xvfb there is no window manager, so the driver sets what one would:
// ICCCM's WM_STATE (IconicState or NormalState) and the EWMH hidden state.
static void SetMinimisedState(Display* display, Window window, bool minimised)
{
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    long state[2] = {minimised ? IconicState : NormalState, long(None)};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XChangeProperty(display, window, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hidden), minimised ? 1 : 0);
}

// The state properties, then the window unmapped, as iconifying does.
bool MinimiseWindow(Display* display, Window window)
{
    SetMinimisedState(display, window, true);
    XUnmapWindow(display, window);
    XFlush(display);
    return true;
}

// The reverse of MinimiseWindow: no hidden state, NormalState, mapped again.
bool RestoreWindow(Display* display, Window window)
{
    SetMinimisedState(display, window, false);
    XMapWindow(display, window);
    XFlush(display);
    return true;
}

// The state properties alone; the window may be gone already.
bool MarkMinimised(Display* display, Window window, bool minimised)
{
    IgnoredXErrors ignored(display);
    SetMinimisedState(display, window, minimised);
    return true;
}

// The root coordinates of the window's origin with its attributes' size.
bool GetWindowGeometryOnScreen(Display* display, Window window, int* x, int* y, int* width,
                               int* height)
{
    IgnoredXErrors ignored(display);
    XWindowAttributes attributes;
    Window child = 0;
    bool known = XGetWindowAttributes(display, window, &attributes) &&
                 XTranslateCoordinates(display, window, attributes.root, 0, 0, x, y, &child);
    if (known) {
        *width = attributes.width;
        *height = attributes.height;
    }
    return known;
}

std::vector<long> LongsOf(Display* display, Window window, const char* name, Atom type)
{
    Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    IgnoredXErrors ignored(display);
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data && actualType == type && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) {
        XFree(data);
    }
    return values;
}

// One of the atoms of the state list.
bool HasNetWmState(Display* display, Window window, const char* state)
{
    Atom wanted = XInternAtom(display, state, False);
    for (long atom : LongsOf(display, window, "_NET_WM_STATE", XA_ATOM)) {
        if (Atom(atom) == wanted) {
            return true;
        }
    }
    return false;
}

// _MOTIF_WM_HINTS: flags, functions, decorations, ...; flag 2 says the
// decorations field counts, and 0 there means none.
bool AsksForNoDecorations(Display* display, Window window)
{
    Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    std::vector<long> values = LongsOf(display, window, "_MOTIF_WM_HINTS", hints);
    return values.size() >= 3 && (values[0] & 2) != 0 && values[2] == 0;
}

// A reparented window with a border or title bar around it.
bool IsFramed(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool known = false;
    {
        IgnoredXErrors ignored(display);
        known = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    }
    if (children) {
        XFree(children);
    }
    if (!known || parent == root) {
        return false;
    }
    std::vector<long> extents = LongsOf(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    return extents.size() == 4 && (extents[0] > 0 || extents[1] > 0 || extents[2] > 0 || extents[3] > 0);
}

// The EWMH request a pager or task bar sends; source 2: as the user asked.
bool AskWindowManagerToClose(Display* display, Window window)
{
    return SendClientMessage(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask,
                             window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}
