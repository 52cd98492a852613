// The SDL backend's private side: the one state record every file of this
// folder shares, the per-window record behind an HWND, and the few helpers
// more than one concern needs. Nothing outside platform/sdl/ includes it.
#pragma once

#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/win32.h"

struct PlatformInstance {
    int unused;
};
struct PlatformIcon {
    int unused;
};
struct PlatformCursor {
    int unused;
};

struct PlatformDeviceContext {
    PlatformWindow* window;
};

// Everything known about one window: its SDL window (re-made once by
// SetPixelFormat), where and how big its client area is, and its state.
struct PlatformWindow {
    SDL_Window* sdlWindow;
    Uint32 sdlFlags;
    std::string className;
    std::string title;
    WNDPROC procedure;
    int x;
    int y;
    int clientWidth;
    int clientHeight;
    bool shown;
    bool minimised;
    PlatformDeviceContext deviceContext;
    int pixelFormat;  // 0 until SetPixelFormat
};

struct PlatformGlContext {
    SDL_GLContext sdlContext;
    PlatformWindow* window;  // the window it was made for, null once that is gone
};

// A registered class: what a window of it is called back with.
struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

// The backend's whole state, one record for every file of the folder.
struct SdlPlatform {
    PlatformInstance instance;
    PlatformIcon icon;
    PlatformCursor arrow;
    bool videoReady;
    std::vector<WindowClass> classes;
    std::vector<PlatformWindow*> windows;
    std::vector<PlatformGlContext*> contexts;
    PlatformGlContext* currentContext;
    HWND focus;
    std::deque<MSG> queue;
    bool quitPosted;
    int quitCode;
    bool modeChanged;
    SDL_DisplayMode fullscreenMode;
    int cursorCounter;
    Uint32 nextScreenSaverCheck;
    bool screenSaverDefaultReached;
};

// Defined in sdl_video.cpp.
extern SdlPlatform platform;

// --- Video start and its error handlers: sdl_video.cpp ---

// Writes why an SDL or GLX call failed as one line on standard error
// ("orvessa: SDL_CreateWindow: <cause>"); the caller still fails as Win32 does.
void ReportFailure(const char* call, const char* cause);

// The X connection SDL draws the window through (Xlib's Display), or null
// with the cause on standard error.
struct _XDisplay* X11DisplayOf(PlatformWindow* window);

// Starts SDL's video on first need; false (quickly) when there is no display.
bool EnsureVideo();

// Makes the loss of the X connection end the process at once with status 1
// and "orvessa: lost the connection to the display" on standard error;
// called once video starts (SDL leaves a handler it finds in place).
void KeepDisplayLossHandler();

// --- Windows and their records: sdl_windows.cpp ---

// Shows or hides the cursor by the ShowCursor counter, on every window.
void ApplyCursor();

// The live window behind a handle, or null for one that is not there
// (named apart from Win32's FindWindow, which looks windows up by name).
PlatformWindow* FindWindowRecord(HWND window);

// The window whose own device context this is, or null.
PlatformWindow* FindDeviceContextWindow(HDC deviceContext);

// The window of an SDL window id, or null.
PlatformWindow* FindSdlWindow(Uint32 windowId);

// Makes the hidden SDL window for a window record from its fields and the
// current SDL_GL attributes (which decide the GL visual on X11); null on failure.
SDL_Window* MakeSdlWindow(PlatformWindow* window);

// The client size in WM_SIZE's lParam form.
LPARAM ClientSizeParam(const PlatformWindow* window);

// --- The message queue: message_queue.cpp ---

// Appends a message to the queue.
void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets every queued message for the window, as Win32 does when it goes.
void DropMessagesFor(HWND window);

// --- OpenGL contexts: gl_contexts.cpp ---

// Leaves no context of the window current and marks its contexts windowless.
void DetachContextsOf(PlatformWindow* window);
