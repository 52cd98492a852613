// The Win32 window-system, GDI and WGL subset of platform/win32.h over SDL2:
// the class table, windows, device contexts, GLX-backed pixel formats, SDL's
// GL contexts, the display mode, the cursor counter and the message queue.
#include "platform/win32.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/seams.h"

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

struct PlatformWindow {
    SDL_Window* sdlWindow;
    Uint32 sdlFlags;
    std::string className;
    std::string title;
    WNDPROC procedure;
    DWORD style;
    DWORD exStyle;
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

struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC procedure;
    HINSTANCE instance;
};

// What ChoosePixelFormat found for a format number: the GLX frame-buffer
// configuration's sizes, which SetPixelFormat asks SDL for.
struct PixelFormatSizes {
    int red;
    int green;
    int blue;
    int alpha;
    int depth;
    int stencil;
};

// How often PeekMessageA asks the window whether the screen saver may run.
static const Uint32 screenSaverCheckMs = 5000;

static struct {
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
} platform;

// Shows or hides the cursor by the counter, on every window including ones
// made since it last changed (SDL_SetCursor(NULL) redraws it on them).
static void ApplyCursor()
{
    if (platform.videoReady) {
        SDL_ShowCursor(platform.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
        SDL_SetCursor(nullptr);
    }
}

// Starts SDL's video on first need; false (quickly) when there is no display.
static bool EnsureVideo()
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
        return false;
    }
    // Keys arrive as key events; TranslateMessage makes the characters itself.
    SDL_StopTextInput();
    platform.videoReady = true;
    ApplyCursor();
    return true;
}

// The live window behind a handle, or null for one that is not there.
static PlatformWindow* FindWindow(HWND window)
{
    auto found = std::find(platform.windows.begin(), platform.windows.end(), window);
    return found == platform.windows.end() ? nullptr : *found;
}

// The window whose own device context this is, or null.
static PlatformWindow* FindDeviceContextWindow(HDC deviceContext)
{
    for (PlatformWindow* window : platform.windows) {
        if (&window->deviceContext == deviceContext) {
            return window;
        }
    }
    return nullptr;
}

static PlatformWindow* FindSdlWindow(Uint32 windowId)
{
    for (PlatformWindow* window : platform.windows) {
        if (window->sdlWindow && SDL_GetWindowID(window->sdlWindow) == windowId) {
            return window;
        }
    }
    return nullptr;
}

static WindowClass* FindClass(LPCSTR name)
{
    if (!name) {
        return nullptr;
    }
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

// Adds the class to the table; 0 for a name already there.
ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (InjectedFailure("RegisterClassA")) {
        return 0;
    }
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        FindClass(windowClass->lpszClassName)) {
        return 0;
    }
    platform.classes.push_back({windowClass->lpszClassName, windowClass->style,
                                windowClass->lpfnWndProc, windowClass->hInstance});
    // Atoms of registered classes start at 0xC000 on Win32; any non-zero value serves.
    return static_cast<ATOM>(0xC000 + platform.classes.size());
}

// Removes the class unless it is unknown or a window of it still exists.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (InjectedFailure("UnregisterClassA")) {
        return FALSE;
    }
    WindowClass* windowClass = FindClass(className);
    if (!windowClass) {
        return FALSE;
    }
    for (PlatformWindow* window : platform.windows) {
        if (window->className == windowClass->name) {
            return FALSE;
        }
    }
    platform.classes.erase(platform.classes.begin() + (windowClass - platform.classes.data()));
    return TRUE;
}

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

// Makes the hidden SDL window for a window record from its fields and the
// current SDL_GL attributes (which decide the GL visual on X11).
static SDL_Window* MakeSdlWindow(PlatformWindow* window)
{
    SDL_Window* sdlWindow = SDL_CreateWindow(window->title.c_str(), window->x, window->y,
                                             window->clientWidth, window->clientHeight,
                                             window->sdlFlags);
    if (sdlWindow && (window->sdlFlags & SDL_WINDOW_FULLSCREEN)) {
        SDL_SetWindowDisplayMode(sdlWindow, &platform.fullscreenMode);
    }
    return sdlWindow;
}

// The client size in WM_SIZE's lParam form.
static LPARAM ClientSizeParam(const PlatformWindow* window)
{
    return MAKELPARAM(static_cast<WORD>(window->clientWidth),
                      static_cast<WORD>(window->clientHeight));
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    if (InjectedFailure("CreateWindowExA")) {
        return nullptr;
    }
    WindowClass* windowClass = FindClass(className);
    if (!windowClass || !EnsureVideo()) {
        return nullptr;
    }
    RECT frame = FrameOfStyle(style);
    PlatformWindow* window = new PlatformWindow();
    window->className = windowClass->name;
    window->title = windowName ? windowName : "";
    window->procedure = windowClass->procedure;
    window->style = style;
    window->exStyle = exStyle;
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
    if (window->clientWidth < 1 || window->clientHeight < 1) {
        delete window;
        return nullptr;
    }
    window->sdlWindow = MakeSdlWindow(window);
    if (!window->sdlWindow) {
        delete window;
        return nullptr;
    }
    platform.windows.push_back(window);
    // Win32 sends the first size message from inside the creation call.
    window->procedure(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
    return window;
}

BOOL IsWindow(HWND window)
{
    return FindWindow(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int showCommand)
{
    PlatformWindow* window = FindWindow(handle);
    if (!window) {
        return FALSE;
    }
    BOOL wasShown = window->shown ? TRUE : FALSE;
    if (showCommand == SW_HIDE) {
        SDL_HideWindow(window->sdlWindow);
        window->shown = false;
    } else if (showCommand == SW_MINIMIZE) {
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
    PlatformWindow* window = FindWindow(handle);
    if (!window) {
        return FALSE;
    }
    SDL_RaiseWindow(window->sdlWindow);
    return TRUE;
}

// Gives the window the keyboard; returns the window that had it.
HWND SetFocus(HWND handle)
{
    PlatformWindow* window = FindWindow(handle);
    if (!window) {
        return nullptr;
    }
    HWND previous = platform.focus;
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
    PlatformWindow* window = FindWindow(handle);
    if (!window || !rect) {
        return FALSE;
    }
    *rect = {0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

// Forgets every queued message for the window, as Win32 does when it goes.
static void DropMessagesFor(HWND window)
{
    platform.queue.erase(std::remove_if(platform.queue.begin(), platform.queue.end(),
                                        [window](const MSG& m) { return m.hwnd == window; }),
                         platform.queue.end());
}

BOOL DestroyWindow(HWND handle)
{
    if (InjectedFailure("DestroyWindow")) {
        return FALSE;
    }
    PlatformWindow* window = FindWindow(handle);
    if (!window) {
        return FALSE;
    }
    window->procedure(window, WM_DESTROY, 0, 0);
    for (PlatformGlContext* context : platform.contexts) {
        if (context->window == window) {
            if (platform.currentContext == context) {
                SDL_GL_MakeCurrent(window->sdlWindow, nullptr);
                platform.currentContext = nullptr;
            }
            context->window = nullptr;
        }
    }
    platform.windows.erase(std::find(platform.windows.begin(), platform.windows.end(), window));
    if (platform.focus == window) {
        platform.focus = nullptr;
    }
    DropMessagesFor(window);
    SDL_DestroyWindow(window->sdlWindow);
    delete window;
    return TRUE;
}

// With CS_OWNDC the device context is the window's own, the same every time.
HDC GetDC(HWND handle)
{
    if (InjectedFailure("GetDC")) {
        return nullptr;
    }
    PlatformWindow* window = FindWindow(handle);
    return window ? &window->deviceContext : nullptr;
}

int ReleaseDC(HWND handle, HDC deviceContext)
{
    if (InjectedFailure("ReleaseDC")) {
        return 0;
    }
    PlatformWindow* window = FindWindow(handle);
    return window && &window->deviceContext == deviceContext ? 1 : 0;
}

// The X display and screen a window's GL formats come from.
static bool GetX11Display(PlatformWindow* window, Display** display, int* screen)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *screen = DefaultScreen(*display);
    return true;
}

static int ConfigValue(Display* display, GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// Whether a GLX configuration can serve as a pixel format for a window at all.
static bool IsWindowRgbaConfig(Display* display, GLXFBConfig config)
{
    return ConfigValue(display, config, GLX_VISUAL_ID) != 0 &&
           (ConfigValue(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) &&
           (ConfigValue(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
           ConfigValue(display, config, GLX_X_RENDERABLE);
}

// How far a configuration overshoots the request, or -1 when it falls short.
// Colour bits are the colour buffer's size (GLX_BUFFER_SIZE: 16 for 5-6-5,
// 24 for 8-8-8, 32 with alpha), as desktop depths are counted.
static int ConfigExcess(Display* display, GLXFBConfig config, const PIXELFORMATDESCRIPTOR* request)
{
    if (!IsWindowRgbaConfig(display, config)) {
        return -1;
    }
    bool doubleBuffered = ConfigValue(display, config, GLX_DOUBLEBUFFER) != 0;
    if ((request->dwFlags & PFD_DOUBLEBUFFER) && !doubleBuffered) {
        return -1;
    }
    int colour = ConfigValue(display, config, GLX_BUFFER_SIZE);
    int depth = ConfigValue(display, config, GLX_DEPTH_SIZE);
    int stencil = ConfigValue(display, config, GLX_STENCIL_SIZE);
    int alpha = ConfigValue(display, config, GLX_ALPHA_SIZE);
    if (colour < request->cColorBits || depth < request->cDepthBits ||
        stencil < request->cStencilBits || alpha < request->cAlphaBits) {
        return -1;
    }
    return (colour - request->cColorBits) * 4 + (depth - request->cDepthBits) * 2 +
           (stencil - request->cStencilBits) + (doubleBuffered ? 0 : 1);
}

// The sizes of format number `format` (1-based over the display's GLX
// configurations); false when there is no such window format.
static bool GetFormatSizes(PlatformWindow* window, int format, PixelFormatSizes* sizes)
{
    Display* display = nullptr;
    int screen = 0;
    if (!GetX11Display(window, &display, &screen)) {
        return false;
    }
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    bool found = configs && format >= 1 && format <= count &&
                 IsWindowRgbaConfig(display, configs[format - 1]);
    if (found) {
        GLXFBConfig config = configs[format - 1];
        *sizes = {ConfigValue(display, config, GLX_RED_SIZE),
                  ConfigValue(display, config, GLX_GREEN_SIZE),
                  ConfigValue(display, config, GLX_BLUE_SIZE),
                  ConfigValue(display, config, GLX_ALPHA_SIZE),
                  ConfigValue(display, config, GLX_DEPTH_SIZE),
                  ConfigValue(display, config, GLX_STENCIL_SIZE)};
    }
    if (configs) {
        XFree(configs);
    }
    return found;
}

// The closest double-buffered RGBA window format with at least the requested
// colour, depth, stencil and alpha bits, as its number; 0 when none exists.
int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request)
{
    if (InjectedFailure("ChoosePixelFormat")) {
        return 0;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || !request || request->iPixelType != PFD_TYPE_RGBA ||
        !(request->dwFlags & PFD_SUPPORT_OPENGL)) {
        return 0;
    }
    Display* display = nullptr;
    int screen = 0;
    if (!GetX11Display(window, &display, &screen)) {
        return 0;
    }
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    int best = 0;
    int bestExcess = -1;
    for (int index = 0; index < count; ++index) {
        int excess = ConfigExcess(display, configs[index], request);
        if (excess >= 0 && (bestExcess < 0 || excess < bestExcess)) {
            best = index + 1;
            bestExcess = excess;
        }
    }
    if (configs) {
        XFree(configs);
    }
    return best;
}

// Records the format (once per device context) and re-creates the still
// hidden SDL window so that SDL picks a GL visual of at least those sizes.
BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (InjectedFailure("SetPixelFormat")) {
        return FALSE;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    PixelFormatSizes sizes;
    if (!window || window->pixelFormat != 0 || !GetFormatSizes(window, format, &sizes)) {
        return FALSE;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sizes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sizes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sizes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, sizes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, sizes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, sizes.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_Window* remade = MakeSdlWindow(window);
    if (!remade) {
        return FALSE;
    }
    if (window->shown) {
        SDL_ShowWindow(remade);
    }
    SDL_DestroyWindow(window->sdlWindow);
    window->sdlWindow = remade;
    window->pixelFormat = format;
    return TRUE;
}

// A new, unshared context for the device context's window; what was current stays current.
HGLRC wglCreateContext(HDC deviceContext)
{
    if (InjectedFailure("wglCreateContext")) {
        return nullptr;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0) {
        return nullptr;
    }
    SDL_GLContext sdlContext = SDL_GL_CreateContext(window->sdlWindow);
    if (!sdlContext) {
        return nullptr;
    }
    // SDL makes a new context current; wglCreateContext does not.
    PlatformGlContext* previous = platform.currentContext;
    if (previous && previous->window) {
        SDL_GL_MakeCurrent(previous->window->sdlWindow, previous->sdlContext);
    } else {
        SDL_GL_MakeCurrent(window->sdlWindow, nullptr);
        platform.currentContext = nullptr;
    }
    PlatformGlContext* context = new PlatformGlContext{sdlContext, window};
    platform.contexts.push_back(context);
    return context;
}

static bool IsContext(HGLRC context)
{
    return std::find(platform.contexts.begin(), platform.contexts.end(), context) !=
           platform.contexts.end();
}

// Makes the context current on this thread, or with (NULL, NULL) none.
BOOL wglMakeCurrent(HDC deviceContext, HGLRC context)
{
    if (InjectedFailure("wglMakeCurrent")) {
        return FALSE;
    }
    if (!context) {
        PlatformGlContext* current = platform.currentContext;
        if (current && current->window) {
            SDL_GL_MakeCurrent(current->window->sdlWindow, nullptr);
        }
        platform.currentContext = nullptr;
        return TRUE;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0 || !IsContext(context)) {
        return FALSE;
    }
    if (SDL_GL_MakeCurrent(window->sdlWindow, context->sdlContext) != 0) {
        return FALSE;
    }
    platform.currentContext = context;
    return TRUE;
}

// Deletes the context and, as it shares with none, its textures.
BOOL wglDeleteContext(HGLRC context)
{
    if (InjectedFailure("wglDeleteContext")) {
        return FALSE;
    }
    if (!IsContext(context)) {
        return FALSE;
    }
    if (platform.currentContext == context) {
        if (context->window) {
            SDL_GL_MakeCurrent(context->window->sdlWindow, nullptr);
        }
        platform.currentContext = nullptr;
    }
    SDL_GL_DeleteContext(context->sdlContext);
    platform.contexts.erase(std::find(platform.contexts.begin(), platform.contexts.end(), context));
    delete context;
    return TRUE;
}

BOOL SwapBuffers(HDC deviceContext)
{
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (!window || window->pixelFormat == 0) {
        return FALSE;
    }
    SDL_GL_SwapWindow(window->sdlWindow);
    return TRUE;
}

// With a mode: succeeds when the display lists exactly that size at no less
// than that depth (an X server cannot change depth, so a deeper mode serves),
// and the next WS_POPUP window is fullscreen in it. NULL restores the desktop.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (InjectedFailure("ChangeDisplaySettingsA")) {
        return DISP_CHANGE_FAILED;
    }
    if (!mode) {
        platform.modeChanged = false;
        for (PlatformWindow* window : platform.windows) {
            if (window->sdlFlags & SDL_WINDOW_FULLSCREEN) {
                SDL_SetWindowFullscreen(window->sdlWindow, 0);
            }
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!EnsureVideo()) {
        return DISP_CHANGE_FAILED;
    }
    int count = SDL_GetNumDisplayModes(0);
    for (int index = 0; index < count; ++index) {
        SDL_DisplayMode offered;
        if (SDL_GetDisplayMode(0, index, &offered) != 0) {
            continue;
        }
        bool sizeFits = (!(mode->dmFields & DM_PELSWIDTH) || DWORD(offered.w) == mode->dmPelsWidth) &&
                        (!(mode->dmFields & DM_PELSHEIGHT) || DWORD(offered.h) == mode->dmPelsHeight);
        bool depthFits = !(mode->dmFields & DM_BITSPERPEL) ||
                         DWORD(SDL_BITSPERPIXEL(offered.format)) >= mode->dmBitsPerPel;
        if (sizeFits && depthFits) {
            // Without CDS_FULLSCREEN Win32 would make the mode the desktop's;
            // here every accepted mode is for the next fullscreen window.
            (void)flags;
            platform.fullscreenMode = offered;
            platform.modeChanged = true;
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    return DISP_CHANGE_BADMODE;
}

// Win32's display counter: the cursor shows while it is 0 or more.
int ShowCursor(BOOL show)
{
    platform.cursorCounter += show ? 1 : -1;
    ApplyCursor();
    return platform.cursorCounter;
}

// Whether the screen saver may run (it is held off while the window refuses it).
BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT)
{
    if (action != SPI_GETSCREENSAVEACTIVE || !pvParam) {
        return FALSE;
    }
    *static_cast<BOOL*>(pvParam) =
        platform.videoReady && !SDL_IsScreenSaverEnabled() ? FALSE : TRUE;
    return TRUE;
}

// Appends a message to the queue.
static void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG queued = {};
    queued.hwnd = window;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    queued.time = platform.videoReady ? SDL_GetTicks() : 0;
    platform.queue.push_back(queued);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !FindWindow(window)) {
        return FALSE;
    }
    QueueMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlatformWindow* window = FindWindow(handle);
    return window ? window->procedure(window, message, wParam, lParam) : 0;
}

// The virtual-key code of an SDL key, or 0 for a key without one.
static WPARAM VirtualKeyOf(const SDL_Keysym& key)
{
    SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return WPARAM('A' + (sym - SDLK_a));
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return WPARAM('0' + (sym - SDLK_0));
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return VK_F1 + WPARAM(sym - SDLK_F1);
    }
    SDL_Scancode code = key.scancode;
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
        return VK_NUMPAD0 + 1 + WPARAM(code - SDL_SCANCODE_KP_1);
    }
    switch (code) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    default: break;
    }
    switch (sym) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_LESS: return VK_OEM_102;
    default: break;
    }
    return code == SDL_SCANCODE_NONUSBACKSLASH ? VK_OEM_102 : 0;
}

// A key event as WM_(SYS)KEYDOWN/UP. Keys with Alt held, Alt itself and F10
// are system keys. lParam: repeat count 1, the scan code in bits 16-23,
// Alt in bit 29, the previous state in bit 30, the transition in bit 31.
static void QueueKey(const SDL_KeyboardEvent& event)
{
    PlatformWindow* window = FindSdlWindow(event.windowID);
    // Just after a window is made (every fullscreen switch makes one) SDL
    // may not yet know it has the keyboard and reports no window; the key
    // still belongs to the window that SetFocus gave the keyboard.
    if (!window && event.windowID == 0) {
        window = FindWindow(platform.focus);
    }
    WPARAM virtualKey = VirtualKeyOf(event.keysym);
    if (!window || virtualKey == 0) {
        return;
    }
    bool down = event.type == SDL_KEYDOWN;
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
    DWORD lParam = 1u | ((DWORD(event.keysym.scancode) & 0xFF) << 16);
    if (alt) {
        lParam |= 1u << 29;
    }
    if (!down || event.repeat) {
        lParam |= 1u << 30;
    }
    if (!down) {
        lParam |= 1u << 31;
    }
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueueMessage(window, message, virtualKey, LPARAM(lParam));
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
    platform.nextScreenSaverCheck = SDL_GetTicks() + screenSaverCheckMs;
    platform.screenSaverDefaultReached = false;
    window->procedure(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    window = FindWindow(window);
    if (window) {
        window->procedure(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    }
    if (platform.screenSaverDefaultReached) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

// Never blocks: the oldest message, else WM_QUIT once one was posted, else 0.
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

// The character a key-down types, or 0; letters are lower case unless Shift
// or Caps Lock is on. Only the plain ASCII keys make characters.
static char CharacterOfKey(WPARAM virtualKey)
{
    SDL_Keymod mods = platform.videoReady ? SDL_GetModState() : KMOD_NONE;
    bool upper = ((mods & KMOD_SHIFT) != 0) != ((mods & KMOD_CAPS) != 0);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return char(upper ? virtualKey : virtualKey - 'A' + 'a');
    }
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE ||
        virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_BACK ||
        virtualKey == VK_TAB) {
        return char(virtualKey);
    }
    return 0;
}

// Queues WM_CHAR (WM_SYSCHAR with Alt) for a key-down that types a character.
BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    char character = CharacterOfKey(message->wParam);
    if (character == 0) {
        return FALSE;
    }
    QueueMessage(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                 WPARAM(static_cast<unsigned char>(character)), message->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    PlatformWindow* window = message ? FindWindow(message->hwnd) : nullptr;
    if (!window) {
        return 0;
    }
    return window->procedure(window, message->message, message->wParam, message->lParam);
}

// Win32's defaults for the messages this program meets: the close command
// sends WM_CLOSE, WM_CLOSE destroys the window, Alt+F4 is the close command,
// and the screen saver and monitor power-down are allowed.
LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlatformWindow* window = FindWindow(handle);
    if (!window) {
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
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
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            QueueMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    default:
        (void)lParam;
        return 0;
    }
}

// WM_QUIT comes once the messages already queued (and any after) are taken.
void PostQuitMessage(int exitCode)
{
    platform.quitPosted = true;
    platform.quitCode = exitCode;
}
