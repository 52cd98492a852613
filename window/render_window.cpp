// The render window and its OpenGL context: opened step by step with each
// failure told to the user, and closed in one fixed order that survives a
// half-finished opening.
#include "window/render_window.h"

#include "render/display_settings.h"
#include "render/scene.h"
#include "window/window_proc.h"

RenderWindowHandles renderWindow;

static const char* const WINDOW_CLASS_NAME = "Orvessa";

// Tells the user why the opening failed; the program's boxes have no owner.
static void ShowOpenError(const char* text)
{
    MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONEXCLAMATION);
}

// Tells the user that one release while closing failed; closing goes on.
static void ShowShutdownError(const char* text)
{
    MessageBoxA(nullptr, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

// Registers the one window class with the window procedure.
static bool RegisterRenderClass()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = renderWindow.instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = WINDOW_CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

// Asks for the fullscreen display mode; when the display refuses it the user
// chooses between windowed mode (true, flag cleared) and ending (false).
static bool EnterFullscreenMode(int width, int height, int bits)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(width);
    mode.dmPelsHeight = DWORD(height);
    mode.dmBitsPerPel = DWORD(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        return true;
    }
    int answer = MessageBoxA(nullptr,
                             "The Requested Fullscreen Mode Is Not Supported By\n"
                             "Your Video Card. Use Windowed Mode Instead?",
                             "Quirn GL", MB_YESNO | MB_ICONEXCLAMATION);
    if (answer == IDYES) {
        DisplaySettings.fullscreen = false;
        return true;
    }
    MessageBoxA(nullptr, "Program Will Now Close.", "ERROR", MB_OK | MB_ICONSTOP);
    return false;
}

// The pixel format every render window asks for: RGBA, double-buffered,
// the requested colour bits and a 16-bit depth buffer.
static PIXELFORMATDESCRIPTOR PixelFormatRequest(int bits)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = BYTE(bits);
    request.cDepthBits = 16;
    request.cStencilBits = 0;
    request.cAuxBuffers = 0;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

// Creates the window and its device context, pixel format and current GL
// context; on failure returns the message to show and leaves the clean-up
// to the caller.
static const char* CreateWindowAndContext(const char* title, int width, int height, int bits)
{
    DWORD exStyle = WS_EX_APPWINDOW;
    DWORD style = WS_POPUP;
    if (DisplaySettings.fullscreen) {
        ShowCursor(FALSE);
    } else {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_OVERLAPPEDWINDOW;
    }
    RECT frame = {0, 0, LONG(width), LONG(height)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);

    renderWindow.window = CreateWindowExA(exStyle, WINDOW_CLASS_NAME, title,
                                          style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                          frame.right - frame.left, frame.bottom - frame.top,
                                          nullptr, nullptr, renderWindow.instance, nullptr);
    if (!renderWindow.window) {
        return "Window Creation Error.";
    }
    renderWindow.deviceContext = GetDC(renderWindow.window);
    if (!renderWindow.deviceContext) {
        return "Can't Create A GL Device Context.";
    }
    PIXELFORMATDESCRIPTOR request = PixelFormatRequest(bits);
    int format = ChoosePixelFormat(renderWindow.deviceContext, &request);
    if (format == 0) {
        return "Can't Find A Suitable PixelFormat.";
    }
    if (!SetPixelFormat(renderWindow.deviceContext, format, &request)) {
        return "Can't Set The PixelFormat.";
    }
    renderWindow.renderingContext = wglCreateContext(renderWindow.deviceContext);
    if (!renderWindow.renderingContext) {
        return "Can't Create A GL Rendering Context.";
    }
    if (!wglMakeCurrent(renderWindow.deviceContext, renderWindow.renderingContext)) {
        return "Can't Activate The GL Rendering Context.";
    }
    return nullptr;
}

// Opens the render window in the wanted mode with its context current and
// the scene set up; every failure is told in a message box.
bool OpenRenderWindow(const char* title, int width, int height, int bits, bool fullscreen)
{
    DisplaySettings.fullscreen = fullscreen;
    renderWindow.instance = GetModuleHandleA(nullptr);

    if (!RegisterRenderClass()) {
        renderWindow.instance = nullptr;
        ShowOpenError("Failed To Register The Window Class.");
        return false;
    }
    if (DisplaySettings.fullscreen && !EnterFullscreenMode(width, height, bits)) {
        return false;
    }

    const char* failure = CreateWindowAndContext(title, width, height, bits);
    if (!failure) {
        ShowWindow(renderWindow.window, SW_SHOW);
        SetForegroundWindow(renderWindow.window);
        SetFocus(renderWindow.window);
        ResizeScene(width, height);
        if (!InitScene()) {
            failure = "Initialization Failed.";
        }
    }
    if (failure) {
        // Clean up first, so the message does not stand over a dead window.
        CloseRenderWindow();
        ShowOpenError(failure);
        return false;
    }
    return true;
}

// Releases whatever is held in a fixed order; each handle is forgotten once
// its release was tried, so a second close finds nothing to release.
void CloseRenderWindow()
{
    if (DisplaySettings.fullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    if (renderWindow.renderingContext) {
        if (!wglMakeCurrent(nullptr, nullptr)) {
            ShowShutdownError("Release Of DC And RC Failed.");
        }
        if (!wglDeleteContext(renderWindow.renderingContext)) {
            ShowShutdownError("Release Rendering Context Failed.");
        }
        renderWindow.renderingContext = nullptr;
    }
    if (renderWindow.deviceContext) {
        if (!ReleaseDC(renderWindow.window, renderWindow.deviceContext)) {
            ShowShutdownError("Release Device Context Failed.");
        }
        renderWindow.deviceContext = nullptr;
    }
    if (renderWindow.window) {
        if (!DestroyWindow(renderWindow.window)) {
            ShowShutdownError("Could Not Release hWnd.");
        }
        renderWindow.window = nullptr;
    }
    if (renderWindow.instance) {
        if (!UnregisterClassA(WINDOW_CLASS_NAME, renderWindow.instance)) {
            ShowShutdownError("Could Not Unregister Class.");
        }
        renderWindow.instance = nullptr;
    }
}
