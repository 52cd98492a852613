// Watching the program's window from the X server for the latency bench:
// until a colour shows, how many frames it shows a second, and a close
// request timed to the process's exit.
#include "bench/window_watch.h"

#include <X11/extensions/Xdamage.h>

#include <thread>

#include "harness/colours.h"
#include "harness/x11_windows.h"

typedef std::chrono::steady_clock Clock;

// The 24-bit screen shows colours exactly; a small distance allows for filtering.
static const int COLOUR_TOLERANCE = 12;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static int CountInWindow(Display* display, Window window, const unsigned char* colour)
{
    return CountColourInWindow(display, window, colour, COLOUR_TOLERANCE);
}

// Looks about every millisecond, finding the window again by title until it is known.
double WaitForColour(Display* display, const char* title, const unsigned char* colour, int minimum,
                     Clock::time_point start, double deadlineMs, Window* found,
                     const unsigned char* oldColour, double* lastOldMs)
{
    while (MillisecondsSince(start) < deadlineMs) {
        if (*found == 0) {
            *found = FindWindowByTitle(display, title, 5);
        }
        int count = *found != 0 ? CountInWindow(display, *found, colour) : -1;
        double now = MillisecondsSince(start);
        if (count >= minimum) {
            return now;
        }
        if (count >= 0 && oldColour && CountInWindow(display, *found, oldColour) >= minimum) {
            *lastOldMs = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// The wait is bounded, so that a program that hangs fails its round instead of the bench.
double CloseAndWait(Display* display, Window window, ProgramRun* run)
{
    Clock::time_point start = Clock::now();
    SendCloseRequest(display, window);
    if (WaitForProgramExit(run, 20000)) {
        return MillisecondsSince(start);
    }
    KillProgram(run);
    return -1;
}

// Frames shown per second, counted at the X server while waiting for ms:
// every finished picture put into the window (or a window inside it, where
// Wine draws) is one damage report. This sees the Linux build and the exe
// under Wine alike, where a probe in the process would not (Wine reaches the
// GL driver through pointers of its own); -1 without the damage extension.
double FramesShownPerSecond(Display* display, Window window, int ms)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        return -1;
    }
    Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    Clock::time_point from = Clock::now();
    long frames = 0;
    while (MillisecondsSince(from) < ms) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // A put reported as several rectangles flags all but its last.
            if (event.type == eventBase + XDamageNotify &&
                !reinterpret_cast<XDamageNotifyEvent*>(&event)->more) {
                ++frames;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double elapsedMs = MillisecondsSince(from);
    XDamageDestroy(display, damage);
    XSync(display, True);
    return frames * 1000.0 / elapsedMs;
}
