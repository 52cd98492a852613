// The SDL backend's start-up and its one state record: SDL's video on first
// need (X11 only, as pixel formats are GLX's), the end of the program when
// the display goes away, and the cause line of failures.
#include "platform/sdl/sdl_video.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

SdlPlatform platform;

void ReportFailure(const char* call, const char* cause)
{
    fprintf(stderr, "orvessa: %s: %s\n", call, cause && cause[0] ? cause : "unknown cause");
}

Display* X11DisplayOf(PlatformWindow* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdlWindow, &info)) {
        ReportFailure("SDL_GetWindowWMInfo", SDL_GetError());
        return nullptr;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        ReportFailure("SDL_GetWindowWMInfo", "not an X11 window");
        return nullptr;
    }
    return info.info.x11.display;
}

// Xlib calls this when the connection to the X server breaks, from whichever
// thread noticed, and ends the process itself if it returns, running the
// exit handlers: with the loader's thread still there that is an abort. So
// it ends the process here, with one line of its own and nothing run after
// it; a display that went away takes its display mode with it.
static int EndOnLostDisplay(Display*)
{
    static const char line[] = "orvessa: lost the connection to the display\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    _exit(1);
}

void KeepDisplayLossHandler()
{
    XSetIOErrorHandler(EndOnLostDisplay);
    // Xlib writes to the server's socket with plain writes: when the server
    // has gone and the next call is a write, not a read, SIGPIPE would end
    // the process silently before the handler above could say why. Ignored,
    // the write fails and the handler runs. A disposition set by whoever
    // started the program is left as it is.
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
}

bool EnsureVideo()
{
    if (platform.videoReady) {
        return true;
    }
    // Closing the last window is the program's business (WM_CLOSE), not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Pixel formats are GLX's, so only X11 will do; without an X display SDL
    // would otherwise fall back to an off-screen driver nobody can see.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ReportFailure("SDL_InitSubSystem", SDL_GetError());
        // SDL's words name its driver, not what the user can mend.
        const char* display = getenv("DISPLAY");
        if (!display || !display[0]) {
            fprintf(stderr, "orvessa: no X display to open: DISPLAY is not set (start orvessa from a desktop "
                            "session, or under Xvfb on a machine without one)\n");
        } else {
            fprintf(stderr, "orvessa: the X display %s could not be reached (is it running, and may this user "
                            "open it?)\n",
                    display);
        }
        return false;
    }
    // Keys arrive as key events; TranslateMessage makes the characters itself.
    SDL_StopTextInput();
    platform.videoReady = true;
    KeepDisplayLossHandler();
    ApplyCursor();
    return true;
}
