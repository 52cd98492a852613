// The Win32 behaviour the shell relies on, stated through Win32 alone: the
// class table, client sizes and the first WM_SIZE, the pixel-format choice,
// the context lifecycle, the display-mode answers, the cursor counter, the
// close order, WM_QUIT after the queued messages, TranslateMessage and the
// activation of a shown window. Runs on a 1024 x 768 x 24 screen; builds
// against the real Win32 as well as against our backend.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "platform/win32.h"
#include "tests/platform/win32_fixture.h"

static const bool display = AddTestDisplay("1024x768x24");

#ifdef _WIN32
// Win32's ChoosePixelFormat answers any RGBA request with the closest format
// there is, however many bits it asks for. Our layer refuses a request that
// no format reaches, so that the program's "Can't Find A Suitable
// PixelFormat." stands for a display that cannot draw what it asks; the
// shell's own request (16 colour, 16 depth bits) is met by both.
constexpr bool UNREACHABLE_BITS_CHOSEN = true;
#else
constexpr bool UNREACHABLE_BITS_CHOSEN = false;
#endif

// The first message of that kind the window received, or nullptr.
static const MSG* FirstReceived(UINT message)
{
    for (const MSG& taken : received) {
        if (taken.message == message) {
            return &taken;
        }
    }
    return nullptr;
}

TEST_F(PlatformTest, ClassTableRefusesDuplicatesUnknownNamesAndClassesInUse)
{
    WNDCLASSA windowClass = TestClass();
    EXPECT_EQ(RegisterClassA(&windowClass), 0) << "a name registered twice";
    EXPECT_FALSE(UnregisterClassA("NoSuchClass", GetModuleHandleA(nullptr)));

    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA(TEST_CLASS_NAME, GetModuleHandleA(nullptr))) << "window still there";
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(DestroyWindow(window)) << "a window that is not there";
    EXPECT_TRUE(UnregisterClassA(TEST_CLASS_NAME, GetModuleHandleA(nullptr)));
    EXPECT_EQ(CreateWindowExA(0, TEST_CLASS_NAME, TEST_WINDOW_TITLE, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr)
        << "no class, no window";
    EXPECT_NE(RegisterClassA(&windowClass), 0) << "free again after unregistering";
}

TEST_F(PlatformTest, ClientAreaIsTheRequestedSizeInBothStylesAndWmSizeComesFirst)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        bool framed;
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, true},
        {WS_POPUP, WS_EX_APPWINDOW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framed ? "WS_OVERLAPPEDWINDOW" : "WS_POPUP");
        RECT rect = {0, 0, 640, 400};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, FALSE, c.exStyle));
        bool grown = rect.left < 0 && rect.top < 0 && rect.right > 640 && rect.bottom > 400;
        EXPECT_EQ(grown, c.framed);
        if (!c.framed) {
            EXPECT_EQ(rect.left, 0);
            EXPECT_EQ(rect.bottom, 400);
        }

        received.clear();
        HWND window = MakeWindow(c.style, c.exStyle, 640, 400);
        ASSERT_NE(window, nullptr);
#ifdef _WIN32
        // Win32 creates a window with WM_GETMINMAXINFO, WM_NCCREATE,
        // WM_NCCALCSIZE and WM_CREATE first, and sends a hidden framed
        // window its first WM_SIZE only when it is first shown (a WS_POPUP
        // one gets it while being created). The shell sets its viewport
        // itself after ShowWindow, so either order serves it.
        ShowWindow(window, SW_SHOW);
#else
        // Sent from inside CreateWindowExA, before it returned.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received[0].message, WM_SIZE);
#endif
        const MSG* size = FirstReceived(WM_SIZE);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(LOWORD(WPARAM(size->lParam)), 640);
        EXPECT_EQ(HIWORD(WPARAM(size->lParam)), 400);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 400);
        EXPECT_TRUE(DestroyWindow(window));
    }
}

TEST_F(PlatformTest, PixelFormatIsChosenWhenAvailableRefusedOtherwiseAndSetOnce)
{
    gl.window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    ASSERT_NE(gl.window, nullptr);
    gl.deviceContext = GetDC(gl.window);
    ASSERT_NE(gl.deviceContext, nullptr);
    EXPECT_EQ(GetDC(gl.window), gl.deviceContext) << "CS_OWNDC: the window's own context";

    struct Case {
        const char* what;
        PIXELFORMATDESCRIPTOR request;
        bool found;
    };
    PIXELFORMATDESCRIPTOR colourIndex = FormatRequest(8, 16);
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    const Case cases[] = {
        {"16 colour bits on a 24-bit screen", FormatRequest(16, 16), true},
        {"24 colour bits, 24 depth bits", FormatRequest(24, 24), true},
        {"more colour bits than the screen has", FormatRequest(48, 16), UNREACHABLE_BITS_CHOSEN},
        {"more depth bits than any format has", FormatRequest(16, 64), UNREACHABLE_BITS_CHOSEN},
        {"colour-index pixels", colourIndex, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChoosePixelFormat(gl.deviceContext, &c.request) != 0, c.found) << c.what;
    }

    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    int format = ChoosePixelFormat(gl.deviceContext, &request);
    ASSERT_GT(format, 0);
    EXPECT_EQ(wglCreateContext(gl.deviceContext), nullptr) << "no context before a format";
    ASSERT_TRUE(SetPixelFormat(gl.deviceContext, format, &request));
    EXPECT_TRUE(SetPixelFormat(gl.deviceContext, format, &request)) << "the same format again";
    EXPECT_FALSE(SetPixelFormat(gl.deviceContext, format == 1 ? 2 : 1, &request))
        << "another format: set only once";

    gl.context = wglCreateContext(gl.deviceContext);
    ASSERT_NE(gl.context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context));
    GLint red = 0, green = 0, blue = 0, depth = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_GE(red + green + blue, 16);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
}

TEST_F(PlatformTest, DeletingAContextDeletesItsTextures)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[3] = {255, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    ASSERT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(SwapBuffers(gl.deviceContext));

    // Also what happens when the shell's close runs: release, then delete.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(wglDeleteContext(gl.context));
    EXPECT_FALSE(wglDeleteContext(gl.context)) << "a context that is gone";
    gl.context = wglCreateContext(gl.deviceContext);
    ASSERT_NE(gl.context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(PlatformTest, FullscreenModeThatTheScreenLacksIsRefusedAndRestoreSucceeds)
{
    DEVMODEA mode = DisplayModeRequest(800, 600, 16);
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
#ifndef _WIN32
    // Windows counts an 8-8-8 screen as 32 bits a pixel (Wine lists 32, 16
    // and 8 bits on an X screen of depth 24), so only here is 32 deeper.
    mode = DisplayModeRequest(1024, 768, 32);
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL)
        << "deeper than the screen";
#endif
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

    // After a refusal a WS_POPUP window is an ordinary window of its own size.
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW, 300, 200);
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(PlatformTest, ShowCursorCountsFromZeroBothWays)
{
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

TEST_F(PlatformTest, QuitComesAfterTheMessagesAlreadyQueued)
{
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    for (WPARAM n = 1; n <= 3; ++n) {
        ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 'A' + n, 0));
    }
    PostQuitMessage(0);
    ASSERT_TRUE(PostMessageA(window, WM_KEYUP, 'Z', 0));
    std::vector<UINT> order;
    std::vector<WPARAM> params;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
            message.message == WM_QUIT) {
            order.push_back(message.message);
            params.push_back(message.wParam);
        }
    }
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_QUIT};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(params[0], WPARAM('B'));
    EXPECT_EQ(params[2], WPARAM('D'));
    EXPECT_EQ(params[4], 0u) << "WM_QUIT carries the exit code";
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "one WM_QUIT, then empty";
    EXPECT_TRUE(DestroyWindow(window));
}

// The order the shell's close relies on: the close command through default
// processing is WM_CLOSE, and WM_CLOSE through it destroys the window.
TEST_F(PlatformTest, CloseCommandSendsWmCloseThenDestroysTheWindow)
{
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    received.clear();
    ASSERT_TRUE(PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0));
    TakeMessagesUntil([window](const std::vector<MSG>&) { return !IsWindow(window); });
    EXPECT_FALSE(IsWindow(window));
    std::vector<UINT> order;
    for (const MSG& message : received) {
        if (message.message == WM_SYSCOMMAND || message.message == WM_CLOSE ||
            message.message == WM_DESTROY) {
            order.push_back(message.message);
        }
    }
    const std::vector<UINT> expected = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(order, expected);
}

TEST_F(PlatformTest, TranslateMessageMakesCharacters)
{
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    MSG key = {window, WM_KEYDOWN, 'G', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    // Nonzero for every key message, a character made or not; zero for others.
    MSG arrow = {window, WM_KEYDOWN, VK_LEFT, 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&arrow));
    MSG release = {window, WM_KEYUP, 'G', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&release));
    MSG size = {window, WM_SIZE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&size));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_CHAR);
    EXPECT_EQ(message.wParam, WPARAM('g'));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "one character only";
    EXPECT_TRUE(DestroyWindow(window));
}

// The shell draws only while its window is not minimised (WM_ACTIVATE's
// high word): a window shown and focused as the shell does it is activated,
// not minimised. What minimising sends is left out: on X it is the window
// manager's work and the test's display has none (the SDL backend's own
// test plays the manager's part), and Win32's ShowWindow(SW_MINIMIZE) of the
// only window sends WM_SIZE with SIZE_MINIMIZED but no WM_ACTIVATE, as
// there is no other window to hand the activation to.
TEST_F(PlatformTest, ShownAndFocusedWindowIsActivatedNotMinimised)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    auto activated = [](const std::vector<MSG>&) {
        for (const MSG& message : received) {
            if (message.message == WM_ACTIVATE && LOWORD(message.wParam) != WA_INACTIVE) {
                return true;
            }
        }
        return false;
    };
    TakeMessagesUntil(activated);
    ASSERT_TRUE(activated({}));
    for (const MSG& message : received) {
        if (message.message == WM_ACTIVATE) {
            EXPECT_EQ(HIWORD(message.wParam), 0) << "not minimised";
        }
    }
}
