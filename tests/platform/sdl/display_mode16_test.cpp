// The display-mode change on an 800 x 600 x 16 Xvfb, where it succeeds: the
// fullscreen window covers the screen, gets a 16-bit context, hides the
// cursor, and the desktop mode comes back on restore.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/win32.h"
#include "tests/platform/win32_fixture.h"
#include "tests/support/seams/test_seams.h"
#include "tests/support/display/xvfb_environment.h"
#include "harness/x11_driver.h"

static XvfbServer xvfb;
static Display* xDisplay;

// One Xvfb for the whole test program: the backend stays on the display it first opened.
static const bool environment = AddXvfbEnvironment("800x600x16", &xvfb, &xDisplay);

static LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

static const char* const MODE_TEST_TITLE = "Mode Test Window";

// Handles messages until the condition holds or the deadline passes.
static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(DisplayModeTest, FullscreenModeOfTheScreenSizeRunsTheWindowOverTheWholeScreen)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ModeTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);

    DEVMODEA wrongSize = DisplayModeRequest(640, 480, 16);
    EXPECT_NE(ChangeDisplaySettingsA(&wrongSize, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA tooDeep = DisplayModeRequest(800, 600, 24);
    EXPECT_NE(ChangeDisplaySettingsA(&tooDeep, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA mode = DisplayModeRequest(800, 600, 16);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ShowCursor(FALSE), -1);

    // A popup asked for at a smaller size still covers the screen in the mode.
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "ModeTest", MODE_TEST_TITLE,
                                  WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 320, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    HDC deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 16;
    request.cDepthBits = 16;
    int format = ChoosePixelFormat(deviceContext, &request);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(SetPixelFormat(deviceContext, format, &request));
    HGLRC context = wglCreateContext(deviceContext);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(deviceContext, context));
    GLint red = 0, green = 0, blue = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(red + green + blue, 16) << "the 16-bit screen's own depth";
    EXPECT_GE(depth, 16);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    EXPECT_EQ(GetFocus(), window);

    Window shown = FindWindowByTitle(xDisplay, MODE_TEST_TITLE, 5000);
    ASSERT_NE(shown, 0u);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetWindowSize(xDisplay, shown, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(PumpUntil([] { return IsCursorHidden(xDisplay); })) << "counter below 0";

    // What the window shows, read back through the 5-6-5 visual.
    CapturedImage image = {};
    EXPECT_TRUE(PumpUntil([&] {
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(deviceContext);
        glFinish();
        return CaptureWindow(xDisplay, shown, &image) && image.width == 800 &&
               image.rgb[0] == 255 && image.rgb[1] == 0 && image.rgb[2] == 255;
    })) << int(image.rgb.empty() ? -1 : image.rgb[0]);

    // The shell's close order: display mode, cursor, context, window, class.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(PumpUntil([] { return !IsCursorHidden(xDisplay); })) << "counter back at 0";
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(ReleaseDC(window, deviceContext), 1);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("ModeTest", GetModuleHandleA(nullptr)));

    // Restored: the next popup is an ordinary window of its own size again.
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window = CreateWindowExA(WS_EX_APPWINDOW, "ModeTest", MODE_TEST_TITLE, WS_POPUP, 0, 0, 320, 200,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("ModeTest", GetModuleHandleA(nullptr)));
}
