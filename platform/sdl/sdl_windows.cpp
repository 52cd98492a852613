// The class table and the windows: creating, showing, focusing and
// destroying them, their client areas and their own device contexts, and
// the cursor's display counter.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include <algorithm>

#include "seams/faults.h"
#include "platform/sdl/sdl_video.h"

// Implements the Win32 window calls over SDL2 around one shared table, platform, which holds the
// classes, the live windows, the focus and the cursor counter. A window handle is the address of
// its record, and calls that take one compare it with the list before reading through it, so a
// null or stale handle simply fails. A class must be registered before CreateWindowExA can copy
// its name and procedure into a new record. That record stays listed until DestroyWindow removes
// and deletes it, and its device context, being a member of it, goes at the same time.
PlatformWindow* FindWindowRecord(HWND window)
{
    auto found = std::find(platform.windows.begin(), platform.windows.end(), window);
    return found == platform.windows.end() ? nullptr : *found;
}

// Only addresses are compared, so a device context whose window has been destroyed gives null
// without being read.
PlatformWindow* FindDeviceContextWindow(HDC deviceContext)
{
    for (PlatformWindow* window : platform.windows) {
        if (&window->deviceContext == deviceContext) {
            return window;
        }
    }
    return nullptr;
}

PlatformWindow* FindSdlWindow(Uint32 windowId)
{
    for (PlatformWindow* window : platform.windows) {
        if (window->sdlWindow && SDL_GetWindowID(window->sdlWindow) == windowId) {
            return window;
        }
    }
    return nullptr;
}

// The registered class of that name, or null.
static WindowClass* FindClass(LPCSTR name)
{
    if (!name) {
        return nullptr;
    }
    // The match is exact, including case. The pointer returned leads into the vector, so adding or
    // erasing a class makes it stale.
    for (WindowClass& windowClass : platform.classes) {
        if (windowClass.name == name) {
            return &windowClass;
        }
    }
    return nullptr;
}

// The frame a style puts around the client area: left, top, right, bottom.
// A sizing border of 8 on each side and a 23-pixel caption above, as a
// classic desktop draws them; WS_POPUP has none.
static RECT FrameOfStyle(DWORD style)
{
    RECT frame = {0, 0, 0, 0};
    if (style & WS_THICKFRAME) {
        frame = {8, 8, 8, 8};
    } else if (style & (WS_BORDER | WS_CAPTION)) {
        frame = {1, 1, 1, 1};
    }
    // WS_CAPTION is two bits, one of them WS_BORDER, so both must be set: WS_BORDER alone gets the
    // thin frame and no caption. With a sizing border as well, the top becomes 8 + 23 = 31.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        frame.top += 23;
    }
    return frame;
}

HMODULE GetModuleHandleA(LPCSTR)
{
    return &platform.instance;
}

HICON LoadIconA(HINSTANCE, LPCSTR)
{
    return &platform.icon;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR)
{
    return &platform.arrow;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (InjectedFailure("RegisterClassA")) {
        return 0;
    }
    // Duplicate names are refused, so a name stands for one class at most.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        FindClass(windowClass->lpszClassName)) {
        return 0;
    }
    platform.classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    // Atoms of registered classes start at 0xC000 on Win32; any non-zero value serves.
    return static_cast<ATOM>(0xC000 + platform.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (InjectedFailure("UnregisterClassA")) {
        return FALSE;
    }
    WindowClass* windowClass = FindClass(className);
    if (!windowClass) {
        return FALSE;
    }
    // Windows refer to their class by name, so one live window of that name is enough to keep the
    // class.
    for (PlatformWindow* window : platform.windows) {
        if (window->className == windowClass->name) {
            return FALSE;
        }
    }
    // Subtracting the start of the array turns the pointer into the index that erase needs.
    platform.classes.erase(platform.classes.begin() + (windowClass - platform.classes.data()));
    return TRUE;
}

// The inverse of the subtraction in CreateWindowExA, so both must use FrameOfStyle. With a caption
// and sizing border, {0, 0, 640, 480} becomes {-8, -31, 648, 488}, which is 656 by 519; creating a
// window of that size gives back a 640 by 480 client area.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect) {
        return FALSE;
    }
    RECT frame = FrameOfStyle(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

// Leaves the record unchanged: the caller stores the result, or handles null after the failure is
// reported.
SDL_Window* MakeSdlWindow(PlatformWindow* window)
{
    SDL_Window* sdlWindow = SDL_CreateWindow(window->title.c_str(), window->x, window->y,
                                             window->clientWidth, window->clientHeight,
                                             window->sdlFlags);
    if (!sdlWindow) {
        ReportFailure("SDL_CreateWindow", SDL_GetError());
    } else if (window->sdlFlags & SDL_WINDOW_FULLSCREEN) {
        // The fullscreen flag alone does not choose a mode, so the one accepted earlier is set
        // here.
        SDL_SetWindowDisplayMode(sdlWindow, &platform.fullscreenMode);
    }
    return sdlWindow;
}

// Width goes in the low word and height in the high word, each cut to 16 bits.
LPARAM ClientSizeParam(const PlatformWindow* window)
{
    return MAKELPARAM(static_cast<WORD>(window->clientWidth),
                      static_cast<WORD>(window->clientHeight));
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    if (InjectedFailure("CreateWindowExA")) {
        return nullptr;
    }
    WindowClass* windowClass = FindClass(className);
    // The class is checked first, so an unknown name does not start video.
    if (!windowClass || !EnsureVideo()) {
        return nullptr;
    }
    RECT frame = FrameOfStyle(style);
    PlatformWindow* window = new PlatformWindow();
    window->className = windowClass->name;
    window->title = windowName ? windowName : "";
    window->procedure = windowClass->procedure;
    window->x = x + frame.left;
    window->y = y + frame.top;
    window->clientWidth = width - frame.left - frame.right;
    window->clientHeight = height - frame.top - frame.bottom;
    window->deviceContext.window = window;
    window->sdlFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) && platform.modeChanged) {
        // The mode change made the screen this size; the window covers it.
        window->sdlFlags |= SDL_WINDOW_FULLSCREEN;
        window->x = 0;
        window->y = 0;
        window->clientWidth = platform.fullscreenMode.w;
        window->clientHeight = platform.fullscreenMode.h;
    } else if (style & WS_POPUP) {
        window->sdlFlags |= SDL_WINDOW_BORDERLESS;
    } else if (style & WS_THICKFRAME) {
        window->sdlFlags |= SDL_WINDOW_RESIZABLE;
    }
    // Tested after the fullscreen case has replaced the size, so only the final client area
    // counts. A width of 16 with a sizing border leaves 0 and fails.
    if (window->clientWidth < 1 || window->clientHeight < 1) {
        delete window;
        return nullptr;
    }
    window->sdlWindow = MakeSdlWindow(window);
    if (!window->sdlWindow) {
        delete window;
        return nullptr;
    }
    // Listed before the procedure runs, because calls it makes with this handle would otherwise
    // not find the window. The creator does not have the handle yet at that point.
    platform.windows.push_back(window);
    // Win32 sends the first size message from inside the creation call.
    window->procedure(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
    return window;
}

BOOL IsWindow(HWND window)
{
    return FindWindowRecord(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int showCommand)
{
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window) {
        return FALSE;
    }
    // Win32 returns the earlier visibility, not success, so FALSE can also mean the window was
    // hidden before.
    BOOL wasShown = window->shown ? TRUE : FALSE;
    if (showCommand == SW_HIDE) {
        SDL_HideWindow(window->sdlWindow);
        window->shown = false;
    } else if (showCommand == SW_MINIMIZE) {
        // Minimising leaves the shown flag as it was.
        SDL_MinimizeWindow(window->sdlWindow);
    } else {
        SDL_ShowWindow(window->sdlWindow);
        if (showCommand == SW_RESTORE) {
            SDL_RestoreWindow(window->sdlWindow);
        }
        window->shown = true;
        ApplyCursor();
        // Ask about the screen saver at the next look at the queue.
        platform.nextScreenSaverCheck = SDL_GetTicks();
    }
    return wasShown;
}

BOOL SetForegroundWindow(HWND handle)
{
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window) {
        return FALSE;
    }
    SDL_RaiseWindow(window->sdlWindow);
    return TRUE;
}

// Null is returned both for an unknown handle, which leaves the focus alone, and when no window
// had the focus.
HWND SetFocus(HWND handle)
{
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window) {
        return nullptr;
    }
    HWND previous = platform.focus;
    // A hidden window cannot take the keyboard from the window system, so it is only recorded, and
    // GetFocus reports it straight away.
    if (window->shown) {
        SDL_SetWindowInputFocus(window->sdlWindow);
    }
    platform.focus = window;
    return previous;
}

HWND GetFocus()
{
    return platform.focus;
}

BOOL GetClientRect(HWND handle, RECT* rect)
{
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window || !rect) {
        return FALSE;
    }
    *rect = {0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL DestroyWindow(HWND handle)
{
    if (InjectedFailure("DestroyWindow")) {
        return FALSE;
    }
    PlatformWindow* window = FindWindowRecord(handle);
    if (!window) {
        return FALSE;
    }
    // Sent while the record is still listed and its SDL window exists, so the procedure can still
    // use the handle.
    window->procedure(window, WM_DESTROY, 0, 0);
    // Contexts have to let go of the window before its SDL window is destroyed below.
    DetachContextsOf(window);
    platform.windows.erase(std::find(platform.windows.begin(), platform.windows.end(), window));
    if (platform.focus == window) {
        platform.focus = nullptr;
    }
    // Done after the procedure has run, so messages it posted to this window go too; a later
    // record could be allocated at the same address and receive them.
    DropMessagesFor(window);
    SDL_DestroyWindow(window->sdlWindow);
    delete window;
    return TRUE;
}

// Nothing is allocated or counted: repeated calls give the same pointer, and ReleaseDC only checks
// that the pair belongs together.
HDC GetDC(HWND handle)
{
    if (InjectedFailure("GetDC")) {
        return nullptr;
    }
    PlatformWindow* window = FindWindowRecord(handle);
    return window ? &window->deviceContext : nullptr;
}

int ReleaseDC(HWND handle, HDC deviceContext)
{
    if (InjectedFailure("ReleaseDC")) {
        return 0;
    }
    PlatformWindow* window = FindWindowRecord(handle);
    return window && &window->deviceContext == deviceContext ? 1 : 0;
}

void ApplyCursor()
{
    // SDL_SetCursor(NULL) redraws the cursor on windows made since it last changed.
    if (platform.videoReady) {
        SDL_ShowCursor(platform.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
        SDL_SetCursor(nullptr);
    }
}

int ShowCursor(BOOL show)
{
    // Calls add up: from 0, two hides give -2, so one show leaves the cursor hidden at -1 and a
    // second brings it back at 0.
    platform.cursorCounter += show ? 1 : -1;
    ApplyCursor();
    return platform.cursorCounter;
}
