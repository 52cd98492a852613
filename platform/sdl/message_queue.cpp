// The message queue: SDL's events moved into one FIFO, posting, sending,
// dispatching, the default window procedure, WM_QUIT, and the screen-saver
// poll that asks the window whether the screen saver may run.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include <algorithm>

#include <X11/extensions/scrnsaver.h>

#include "platform/sdl/keys.h"
#include "platform/sdl/sdl_video.h"

// How often PeekMessageA asks the window whether the screen saver may run.
static const Uint32 SCREEN_SAVER_CHECK_MS = 5000;

void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG queued = {};
    queued.hwnd = window;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    queued.time = platform.videoReady ? SDL_GetTicks() : 0;
    platform.queue.push_back(queued);
}

void DropMessagesFor(HWND window)
{
    platform.queue.erase(std::remove_if(platform.queue.begin(), platform.queue.end(),
                                        [window](const MSG& m) { return m.hwnd == window; }),
                         platform.queue.end());
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !FindWindowRecord(window)) {
        return FALSE;
    }
    QueueMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlatformWindow* window = FindWindowRecord(handle);
    return window ? window->procedure(window, message, wParam, lParam) : 0;
}

// Window events as Win32 messages: close button, activation, size.
static void QueueWindowEvent(const SDL_WindowEvent& event)
{
    PlatformWindow* window = FindSdlWindow(event.windowID);
    if (!window) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        QueueMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        window->minimised = true;
        QueueMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        window->minimised = false;
        QueueMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        platform.focus = window;
        QueueMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimised ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (platform.focus == window) {
            platform.focus = nullptr;
        }
        QueueMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimised ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (event.data1 != window->clientWidth || event.data2 != window->clientHeight) {
            window->clientWidth = event.data1;
            window->clientHeight = event.data2;
            QueueMessage(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
        }
        break;
    default:
        break;
    }
}

// Moves SDL's pending events into the queue, without waiting.
static void PumpEvents()
{
    if (!platform.videoReady) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            QueueKey(event.key);
        } else if (event.type == SDL_WINDOWEVENT) {
            QueueWindowEvent(event.window);
        } else if (event.type == SDL_QUIT && !platform.windows.empty()) {
            // SIGINT or SIGTERM: end the program the way its close button does.
            QueueMessage(platform.windows.front(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
}

// SDL lets the screen saver run again only through D-Bus: without a session
// bus (a bare X server, many remote sessions) its enable returns before it
// undoes the hold it made through the X server's screen-saver extension, and
// the screen saver would stay off for good. That hold belongs to SDL's
// connection, so it is undone there; where SDL held it off through D-Bus
// instead, this asks the X server to undo nothing, which it ignores.
static void ReleaseServerScreenSaverHold(PlatformWindow* window)
{
    Display* display = X11DisplayOf(window);
    int eventBase = 0;
    int errorBase = 0;
    if (display && XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XScreenSaverSuspend(display, False);
        XFlush(display);
    }
}

// Asks the first shown window, as Win32 does before it starts the screen
// saver, whether it may run; a procedure that returns without default
// processing holds it (and monitor power-down) off.
static void CheckScreenSaver()
{
    if (!platform.videoReady || !SDL_TICKS_PASSED(SDL_GetTicks(), platform.nextScreenSaverCheck)) {
        return;
    }
    PlatformWindow* window = nullptr;
    for (PlatformWindow* candidate : platform.windows) {
        if (candidate->shown) {
            window = candidate;
            break;
        }
    }
    if (!window) {
        return;
    }
    platform.nextScreenSaverCheck = SDL_GetTicks() + SCREEN_SAVER_CHECK_MS;
    platform.screenSaverDefaultReached = false;
    window->procedure(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    window = FindWindowRecord(window);
    if (window) {
        window->procedure(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    }
    if (platform.screenSaverDefaultReached) {
        bool held = !SDL_IsScreenSaverEnabled();
        SDL_EnableScreenSaver();
        if (held) {
            ReleaseServerScreenSaverHold(window);
        }
    } else {
        SDL_DisableScreenSaver();
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT)
{
    if (action != SPI_GETSCREENSAVEACTIVE || !pvParam) {
        return FALSE;
    }
    *static_cast<BOOL*>(pvParam) =
        platform.videoReady && !SDL_IsScreenSaverEnabled() ? FALSE : TRUE;
    return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeMessage)
{
    PumpEvents();
    CheckScreenSaver();
    if (!platform.queue.empty()) {
        *message = platform.queue.front();
        if (removeMessage & PM_REMOVE) {
            platform.queue.pop_front();
        }
        return TRUE;
    }
    if (platform.quitPosted) {
        *message = {};
        message->message = WM_QUIT;
        message->wParam = WPARAM(platform.quitCode);
        if (removeMessage & PM_REMOVE) {
            platform.quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    PlatformWindow* window = message ? FindWindowRecord(message->hwnd) : nullptr;
    if (!window) {
        return 0;
    }
    return window->procedure(window, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window) {
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are Win32's own.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            window->procedure(window, WM_CLOSE, 0, 0);
            return 0;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            platform.screenSaverDefaultReached = true;
            return 0;
        case SC_MINIMIZE:
            SDL_MinimizeWindow(window->sdlWindow);
            return 0;
        case SC_RESTORE:
            SDL_RestoreWindow(window->sdlWindow);
            return 0;
        default:
            return 0;
        }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (DWORD(lParam) & KEY_ALT_DOWN)) {
            QueueMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    default:
        return 0;
    }
}

void PostQuitMessage(int exitCode)
{
    platform.quitPosted = true;
    platform.quitCode = exitCode;
}
