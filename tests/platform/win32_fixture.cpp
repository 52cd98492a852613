// The portable fixture of the Win32 tests: only Win32, the standard library
// and GoogleTest.
#include "tests/platform/win32_fixture.h"

#include <chrono>
#include <thread>

// Gives Win32 tests a window class whose procedure logs its messages, with helpers that make
// windows, bring up OpenGL and pump the queue. A queued window message is seen twice: the pump
// keeps it in its own list, then dispatching it runs the procedure, which appends to this log. A
// message sent straight to a window reaches only the log. The log and the refusal flag are
// globals, so SetUp resets them, and it registers the class that MakeWindow needs.
std::vector<MSG> received;
bool refuseScreenSaver;

const char* const TEST_CLASS_NAME = "PlatformTest";
const char* const TEST_WINDOW_TITLE = "Platform Test Window";

// Records every message, then refuses the screen saver or hands on to the default.
static LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The time and cursor position stay zero because a window procedure is not given them.
    received.push_back({window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_SYSCOMMAND && refuseScreenSaver &&
        (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSA TestClass()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = TEST_CLASS_NAME;
    return windowClass;
}

PIXELFORMATDESCRIPTOR FormatRequest(BYTE colourBits, BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = colourBits;
    request.cDepthBits = depthBits;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

DEVMODEA DisplayModeRequest(DWORD width, DWORD height, DWORD bits)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return mode;
}

HWND MakeWindow(DWORD style, DWORD exStyle, int width, int height)
{
    RECT rect = {0, 0, width, height};
    // The rectangle grows outwards, so left and top can turn negative and the outer size is a
    // difference. With 8-pixel borders and 31 pixels above the client area, 320 x 240 becomes {-8,
    // -31, 328, 248}, a window of 336 x 279.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return CreateWindowExA(exStyle, TEST_CLASS_NAME, TEST_WINDOW_TITLE,
                           style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

bool OpenGlWindow(GlWindow* gl, int width, int height)
{
    gl->window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW, width, height);
    gl->deviceContext = gl->window ? GetDC(gl->window) : nullptr;
    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    int format = gl->deviceContext ? ChoosePixelFormat(gl->deviceContext, &request) : 0;
    // A failed window or device context leaves format at 0, so this one test catches all earlier
    // failures. The pixel format must be set before the context is created. On false, the handles
    // made so far stay in gl for CloseGlWindow.
    if (format == 0 || !SetPixelFormat(gl->deviceContext, format, &request)) {
        return false;
    }
    gl->context = wglCreateContext(gl->deviceContext);
    if (!gl->context || !wglMakeCurrent(gl->deviceContext, gl->context)) {
        return false;
    }
    ShowWindow(gl->window, SW_SHOW);
    SetForegroundWindow(gl->window);
    SetFocus(gl->window);
    return true;
}

void CloseGlWindow(GlWindow* gl)
{
    if (gl->context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(gl->context);
    }
    // A test may have destroyed the window itself, hence IsWindow. Clearing the struct afterwards
    // makes a second call do nothing.
    if (gl->window && IsWindow(gl->window)) {
        ReleaseDC(gl->window, gl->deviceContext);
        DestroyWindow(gl->window);
    }
    *gl = {};
}

std::vector<MSG> TakeMessagesUntil(const std::function<bool(const std::vector<MSG>&)>& done,
                                   int timeoutMs)
{
    std::vector<MSG> taken;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tried first on an empty list, and a timeout returns normally, so callers
    // must check what they got.
    while (!done(taken) && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(message);
            // Translation posts character messages, which a later turn takes.
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return taken;
}

std::vector<MSG> KeyMessages(const std::vector<MSG>& messages)
{
    std::vector<MSG> keys;
    for (const MSG& message : messages) {
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
            message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) {
            keys.push_back(message);
        }
    }
    return keys;
}

void PlatformTest::SetUp()
{
    received.clear();
    refuseScreenSaver = false;
    WNDCLASSA windowClass = TestClass();
    // Registration fails if the name is still registered, so each test relies on the previous
    // TearDown.
    ASSERT_NE(RegisterClassA(&windowClass), 0);
}

void PlatformTest::TearDown()
{
    // Unregistering fails while a window of the class exists. Windows a test makes directly
    // through MakeWindow are its own to destroy.
    CloseGlWindow(&gl);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_TRUE(UnregisterClassA(TEST_CLASS_NAME, GetModuleHandleA(nullptr)));
}
