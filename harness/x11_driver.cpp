// Drives windows through the X server as a person (and, where there is no
// window manager, as the window manager) would: Xlib, XTest and XFixes.
#include "harness/x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstring>
#include <thread>

// How often the waiting calls look again.
static const int pollIntervalMs = 20;

static long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

// Windows can vanish while the tree is walked; such errors are not failures here.
static int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// One look over the tree: the first viewable match, and whether any window
// (shown or not) has the title.
static Window LookForTitle(Display* display, const char* title, bool* anyFound)
{
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    Window viewable = 0;
    Window any = 0;
    SearchTree(display, DefaultRootWindow(display), title, &viewable, &any);
    XSync(display, False);
    XSetErrorHandler(previous);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(pollIntervalMs));
    }
}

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
        std::this_thread::sleep_for(std::chrono::milliseconds(pollIntervalMs));
    }
}

// One XTest key event for the keysym's key code.
static bool FakeKey(Display* display, unsigned long keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) {
        return false;
    }
    bool sent = XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime) != 0;
    XFlush(display);
    return sent;
}

bool PressKey(Display* display, unsigned long keysym)
{
    return FakeKey(display, keysym, true);
}

bool ReleaseKey(Display* display, unsigned long keysym)
{
    return FakeKey(display, keysym, false);
}

bool TapKey(Display* display, unsigned long keysym)
{
    return PressKey(display, keysym) && ReleaseKey(display, keysym);
}

bool FocusWindow(Display* display, Window window)
{
    long long deadline = NowMs() + 1000;
    while (!IsMappedAndViewable(display, window)) {
        if (NowMs() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollIntervalMs));
    }
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    return true;
}

bool SendCloseRequest(Display* display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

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

// One colour channel of a pixel, from its mask, scaled to 0-255.
static unsigned char ChannelOf(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (!((mask >> shift) & 1)) {
        ++shift;
    }
    unsigned long maximum = mask >> shift;
    unsigned long value = (pixel & mask) >> shift;
    return static_cast<unsigned char>((value * 255 + maximum / 2) / maximum);
}

bool CaptureWindow(Display* display, Window window, CapturedImage* image)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XImage* captured = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                 unsigned(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!captured) {
        return false;
    }
    Visual* visual = attributes.visual;
    image->width = attributes.width;
    image->height = attributes.height;
    image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    unsigned char* out = image->rgb.data();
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

// WM_STATE as a window manager keeps it: NormalState or IconicState.
static void SetWmState(Display* display, Window window, long state)
{
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    long data[2] = {state, long(None)};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

// Under Xvfb there is no window manager, so the driver does its part of
// iconifying: the EWMH hidden state and ICCCM's IconicState, then unmapping.
bool MinimiseWindow(Display* display, Window window)
{
    Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(display, window, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hidden), 1);
    SetWmState(display, window, IconicState);
    XUnmapWindow(display, window);
    XFlush(display);
    return true;
}

// The reverse of MinimiseWindow: no hidden state, NormalState, mapped again.
bool RestoreWindow(Display* display, Window window)
{
    Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    XChangeProperty(display, window, netState, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    SetWmState(display, window, NormalState);
    XMapWindow(display, window);
    XFlush(display);
    return true;
}
