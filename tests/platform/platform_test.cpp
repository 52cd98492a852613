// The Win32 subset over SDL2 on a 1024 x 768 x 24 Xvfb: class table, client
// sizes, pixel formats, contexts, the display mode, the queue and its keys.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/support/test_seams.h"
#include "tests/support/xvfb_environment.h"
#include "harness/x11_driver.h"

// Drives the Win32 calls from two sides: as a program, through windows, contexts and the message
// queue, and as a user, through a separate X connection that sends keys, resizes and close
// requests and reads back what is shown. Messages are seen in two places: TakeMessagesUntil
// returns those taken from the queue, while RecordingProc notes in `received` what reaches the
// window procedure, including messages sent straight to it. PlatformTest registers the window
// class before each test and unregisters it afterwards, which succeeds only when no window of the
// class is left.
static XvfbServer xvfb;
static Display* xDisplay;

// One Xvfb for the whole test program: SDL stays on the display it first opened.
static const bool environment = AddXvfbEnvironment("1024x768x24", &xvfb, &xDisplay);

// Every message the test procedure received, in order.
static std::vector<MSG> received;
// What the test procedure does with WM_SYSCOMMAND SC_SCREENSAVE / SC_MONITORPOWER.
static bool refuseScreenSaver;

static LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before anything is decided, so refused messages are listed too. The time and point
    // are zero because a window procedure is not given them.
    received.push_back({window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_SYSCOMMAND && refuseScreenSaver &&
        (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)) {
        // Answering without DefWindowProcA is the refusal; default processing would let the screen
        // saver run.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static const char* const className = "PlatformTest";
// Also the handle by which the X side finds the window, so two windows with this title must not be
// shown at once.
static const char* const title = "Platform Test Window";

static WNDCLASSA TestClass()
{
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives each window one device context of its own, so GetDC hands out the same one
    // every time and a pixel format set on it stays.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    return windowClass;
}

static PIXELFORMATDESCRIPTOR FormatRequest(BYTE colourBits, BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    // The bit counts are minimums, not exact demands: a request for 16 may be met by a 24-bit
    // format.
    request.cColorBits = colourBits;
    request.cDepthBits = depthBits;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

// Creates a window with the client size width x height the way the shell does.
static HWND MakeWindow(DWORD style, DWORD exStyle, int width = 320, int height = 240)
{
    // Turns the wanted client area into the outer window. A frame makes left and top negative, so
    // the outer width is right - left and not right alone; without a frame the rectangle stays 0,
    // 0, 320, 240.
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return CreateWindowExA(exStyle, className, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// What OpenGlWindow makes and CloseGlWindow takes down. Null members mean not made yet, so a
// half-opened one can be closed too.
struct GlWindow {
    HWND window;
    HDC deviceContext;
    HGLRC context;
};

// A shown window with a 16/16 pixel format and a current context.
static bool OpenGlWindow(GlWindow* gl, int width = 320, int height = 240)
{
    // The order is fixed: the device context needs the window, the format needs the device
    // context, and a GL context is refused until a format is set. On failure whatever was made
    // stays in gl for CloseGlWindow to clean up.
    gl->window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW, width, height);
    gl->deviceContext = gl->window ? GetDC(gl->window) : nullptr;
    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    int format = gl->deviceContext ? ChoosePixelFormat(gl->deviceContext, &request) : 0;
    if (format == 0 || !SetPixelFormat(gl->deviceContext, format, &request)) {
        return false;
    }
    gl->context = wglCreateContext(gl->deviceContext);
    if (!gl->context || !wglMakeCurrent(gl->deviceContext, gl->context)) {
        return false;
    }
    // Keys go to the window that has the focus, so the key tests depend on these three calls.
    ShowWindow(gl->window, SW_SHOW);
    SetForegroundWindow(gl->window);
    SetFocus(gl->window);
    return true;
}

static void CloseGlWindow(GlWindow* gl)
{
    // The context is released before it is deleted, and deleted before the window goes whose
    // device context it was made for.
    if (gl->context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(gl->context);
    }
    // Several tests end with the window already destroyed by a close command; then only the
    // context is left to delete.
    if (gl->window && IsWindow(gl->window)) {
        ReleaseDC(gl->window, gl->deviceContext);
        DestroyWindow(gl->window);
    }
    *gl = {};
}

// Takes and dispatches messages until `done` holds for the messages taken
// so far, or the deadline passes; returns the messages taken.
static std::vector<MSG> TakeMessagesUntil(const std::function<bool(const std::vector<MSG>&)>& done,
                                          int timeoutMs = 5000)
{
    std::vector<MSG> taken;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before each message, so taking stops right after the one that
    // fulfils it and later ones stay queued. Running out of time is not reported, so callers must
    // check the result themselves. A condition that is always false just handles messages for the
    // given time.
    while (!done(taken) && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(message);
            // Translating before dispatching adds a WM_CHAR to the queue for keys that make a
            // character, so the result holds more than the key messages.
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            // Gives the X server and the window manager time to act instead of spinning on an
            // empty queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return taken;
}

static std::vector<MSG> KeyMessages(const std::vector<MSG>& messages)
{
    std::vector<MSG> keys;
    // Leaves out WM_CHAR, sizes and activation, whose number and place between the keys the tests
    // do not fix.
    for (const MSG& message : messages) {
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
            message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) {
            keys.push_back(message);
        }
    }
    return keys;
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMessageBoxes();
        ClearInjectedFailures();
        // Emptied before the class is registered, so that whatever is in it later belongs to this
        // test.
        received.clear();
        refuseScreenSaver = false;
        WNDCLASSA windowClass = TestClass();
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override
    {
        // The window must go first, since a class still in use cannot be unregistered.
        CloseGlWindow(&gl);
        ClearInjectedFailures();
        MSG message;
        // Empties the queue, a pending WM_QUIT included, so that nothing left over reaches the
        // next test.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        EXPECT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
    }
    GlWindow gl = {};
};

TEST_F(PlatformTest, ClassTableRefusesDuplicatesUnknownNamesAndClassesInUse)
{
    WNDCLASSA windowClass = TestClass();
    // SetUp has already registered this name.
    EXPECT_EQ(RegisterClassA(&windowClass), 0) << "a name registered twice";
    EXPECT_FALSE(UnregisterClassA("NoSuchClass", GetModuleHandleA(nullptr)));

    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA(className, GetModuleHandleA(nullptr))) << "window still there";
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(DestroyWindow(window)) << "a window that is not there";
    EXPECT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
    EXPECT_EQ(CreateWindowExA(0, className, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr)
        << "no class, no window";
    // Needed for the teardown as well, which expects to find the class and unregister it.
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
        // A frame must grow the rectangle on all four sides; growth on only some of them counts as
        // none and fails the framed case.
        bool grown = rect.left < 0 && rect.top < 0 && rect.right > 640 && rect.bottom > 400;
        EXPECT_EQ(grown, c.framed);
        if (!c.framed) {
            EXPECT_EQ(rect.left, 0);
            EXPECT_EQ(rect.bottom, 400);
        }

        // The first entry is examined below, so messages of the previous case's window have to go.
        received.clear();
        HWND window = MakeWindow(c.style, c.exStyle, 640, 400);
        ASSERT_NE(window, nullptr);
        // Sent from inside CreateWindowExA, before it returned.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received[0].message, WM_SIZE);
        // WM_SIZE packs the client size into lParam, width in the low word and height in the high
        // one: 640 x 400 is 0x01900280.
        EXPECT_EQ(LOWORD(WPARAM(received[0].lParam)), 640);
        EXPECT_EQ(HIWORD(WPARAM(received[0].lParam)), 400);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 400);

        ShowWindow(window, SW_SHOW);
        Window shown = FindWindowByTitle(xDisplay, title, 5000);
        ASSERT_NE(shown, 0u);
        int width = 0;
        int height = 0;
        // Asks the X server as well, so the size is checked on the real window and not only in the
        // layer's own answer.
        ASSERT_TRUE(GetWindowSize(xDisplay, shown, &width, &height));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 400);
        EXPECT_TRUE(DestroyWindow(window));
        // The next case shows a window with the same title and must not find this one.
        EXPECT_TRUE(WaitForNoWindowTitled(xDisplay, title, 5000));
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
    // Refused for its pixel type alone to be tested: the remaining fields are an ordinary request.
    PIXELFORMATDESCRIPTOR colourIndex = FormatRequest(8, 16);
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    const Case cases[] = {
        {"16 colour bits on a 24-bit screen", FormatRequest(16, 16), true},
        {"24 colour bits, 24 depth bits", FormatRequest(24, 24), true},
        {"more colour bits than the screen has", FormatRequest(48, 16), false},
        {"more depth bits than any format has", FormatRequest(16, 64), false},
        {"colour-index pixels", colourIndex, false},
    };
    for (const Case& c : cases) {
        // Choosing sets nothing, so all the requests can be tried on the same device context
        // before the one format it may get.
        EXPECT_EQ(ChoosePixelFormat(gl.deviceContext, &c.request) != 0, c.found) << c.what;
    }

    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    int format = ChoosePixelFormat(gl.deviceContext, &request);
    ASSERT_GT(format, 0);
    EXPECT_EQ(wglCreateContext(gl.deviceContext), nullptr) << "no context before a format";
    ASSERT_TRUE(SetPixelFormat(gl.deviceContext, format, &request));
    EXPECT_FALSE(SetPixelFormat(gl.deviceContext, format, &request)) << "set only once";

    gl.context = wglCreateContext(gl.deviceContext);
    ASSERT_NE(gl.context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context));
    // These queries are answered by the current context, so they come after wglMakeCurrent and
    // describe the format really obtained.
    GLint red = 0, green = 0, blue = 0, depth = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    // At least and not exactly, because the request names minimums and the screen has 24 bits.
    EXPECT_GE(red + green + blue, 16);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
}

TEST_F(PlatformTest, DeletingAContextDeletesItsTextures)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves the name; glIsTexture stays false until the name has been bound
    // once.
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[3] = {255, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    ASSERT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(SwapBuffers(gl.deviceContext));

    // Also what happens when the shell's close runs: release, then delete.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(wglDeleteContext(gl.context));
    EXPECT_FALSE(wglDeleteContext(gl.context)) << "a context that is gone";
    // The device context keeps its pixel format, so a new context needs no second SetPixelFormat.
    // Stored in gl, it is deleted by the teardown.
    gl.context = wglCreateContext(gl.deviceContext);
    ASSERT_NE(gl.context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context));
    // The name is asked for in the new context: had the old textures survived there, it would
    // still be known.
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(PlatformTest, SwappedFrameIsWhatTheWindowShows)
{
    ASSERT_TRUE(OpenGlWindow(&gl, 64, 48));
    Window shown = FindWindowByTitle(xDisplay, title, 5000);
    ASSERT_NE(shown, 0u);
    CapturedImage image = {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool green = false;
    // Draws again on every round, since a frame swapped before the window is really on the screen
    // may not be seen.
    while (!green && std::chrono::steady_clock::now() < deadline) {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(gl.deviceContext);
        // Waits until the drawing is done, so that the capture does not run ahead of it.
        glFinish();
        // The capture has to succeed before the image is looked at. Its first pixel must be pure
        // green, 0, 255, 0, as cleared above.
        green = CaptureWindow(xDisplay, shown, &image) && image.width == 64 &&
                image.rgb[0] == 0 && image.rgb[1] == 255 && image.rgb[2] == 0;
    }
    EXPECT_TRUE(green);
}

TEST_F(PlatformTest, FullscreenModeThatTheScreenLacksIsRefusedAndRestoreSucceeds)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // The size now fits the screen, so only the depth is left as a reason to refuse.
    mode.dmPelsWidth = 1024;
    mode.dmPelsHeight = 768;
    mode.dmBitsPerPel = 32;
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL)
        << "deeper than the screen";
    // A null mode asks for the desktop's own mode back, which must succeed even though no change
    // was made.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

    // After a refusal a WS_POPUP window is an ordinary window of its own size.
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW, 300, 200);
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // Client rectangles start at 0, so right is the width.
    EXPECT_EQ(client.right, 300);
    EXPECT_TRUE(DestroyWindow(window));
}

// X keysym, the virtual-key code it must arrive as.
struct KeyCase {
    unsigned long keysym;
    WPARAM virtualKey;
};

TEST_F(PlatformTest, KeysArriveInOrderWithTheirVirtualKeyCodes)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    // Waits until X shows the window; keys tapped earlier could miss it.
    ASSERT_NE(FindWindowByTitle(xDisplay, title, 5000), 0u);
    // Several keysyms may share one code: both Return keys give VK_RETURN, and the right Control
    // key gives the plain VK_CONTROL. A letter's code is its capital, whatever the Shift state.
    const KeyCase keys[] = {
        {XK_a, 'A'}, {XK_z, 'Z'}, {XK_0, '0'}, {XK_9, '9'},
        {XK_F1, 112}, {XK_F12, 123}, {XK_Escape, 27}, {XK_Return, VK_RETURN},
        {XK_space, VK_SPACE}, {XK_Tab, VK_TAB}, {XK_BackSpace, VK_BACK},
        {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN},
        {XK_Shift_L, VK_SHIFT}, {XK_Control_R, VK_CONTROL}, {XK_Insert, VK_INSERT},
        {XK_Delete, VK_DELETE}, {XK_Home, VK_HOME}, {XK_End, VK_END},
        {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_KP_Insert, VK_NUMPAD0},
        {XK_KP_Add, VK_ADD}, {XK_KP_Enter, VK_RETURN}, {XK_minus, VK_OEM_MINUS},
    };
    const size_t count = sizeof keys / sizeof keys[0];
    // All the keys are tapped before any message is taken, so the queue has to keep them in order.
    for (const KeyCase& key : keys) {
        ASSERT_TRUE(TapKey(xDisplay, key.keysym)) << key.keysym;
    }
    // Every tap makes a key-down and a key-up, so the 27 keys need 54 messages.
    std::vector<MSG> taken = TakeMessagesUntil(
        [count](const std::vector<MSG>& so) { return KeyMessages(so).size() >= 2 * count; });
    std::vector<MSG> keyMessages = KeyMessages(taken);
    ASSERT_EQ(keyMessages.size(), 2 * count);
    // Key number i owns messages 2i and 2i + 1; XK_0, at index 2, is checked in messages 4 and 5.
    for (size_t index = 0; index < count; ++index) {
        SCOPED_TRACE(keys[index].keysym);
        EXPECT_EQ(keyMessages[2 * index].message, WM_KEYDOWN);
        EXPECT_EQ(keyMessages[2 * index].wParam, keys[index].virtualKey);
        EXPECT_EQ(keyMessages[2 * index + 1].message, WM_KEYUP);
        EXPECT_EQ(keyMessages[2 * index + 1].wParam, keys[index].virtualKey);
        EXPECT_EQ(keyMessages[2 * index].hwnd, gl.window);
    }
}

TEST_F(PlatformTest, AltHeldAndF10MakeSystemKeysAndAltF4Closes)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    ASSERT_NE(FindWindowByTitle(xDisplay, title, 5000), 0u);
    PressKey(xDisplay, XK_Alt_L);
    // Tapped while Alt is held, so both its messages must be system keys. The plain B at the end
    // shows that neither Alt nor F10 leaves that state behind.
    TapKey(xDisplay, XK_x);
    ReleaseKey(xDisplay, XK_Alt_L);
    TapKey(xDisplay, XK_F10);
    TapKey(xDisplay, XK_b);
    // Four keys, two messages each.
    std::vector<MSG> keys = KeyMessages(TakeMessagesUntil(
        [](const std::vector<MSG>& so) { return KeyMessages(so).size() >= 8; }));
    const std::pair<UINT, WPARAM> expected[] = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, 'X'},
        {WM_SYSKEYUP, VK_MENU}, {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10},
        {WM_KEYDOWN, 'B'}, {WM_KEYUP, 'B'},
    };
    ASSERT_EQ(keys.size(), 8u);
    for (size_t index = 0; index < 8; ++index) {
        EXPECT_EQ(keys[index].message, expected[index].first) << index;
        EXPECT_EQ(keys[index].wParam, expected[index].second) << index;
    }

    // Alt+F4 through default processing: SC_CLOSE, WM_CLOSE, the window gone.
    PressKey(xDisplay, XK_Alt_L);
    TapKey(xDisplay, XK_F4);
    ReleaseKey(xDisplay, XK_Alt_L);
    // The condition looks at the window and not at the messages: it is gone once DefWindowProcA
    // has worked through the whole chain.
    TakeMessagesUntil([this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    EXPECT_FALSE(IsWindow(gl.window));
}

TEST_F(PlatformTest, AutoRepeatedKeyArrivesAsRepeatedKeyDowns)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    ASSERT_NE(FindWindowByTitle(xDisplay, title, 5000), 0u);
    PressKey(xDisplay, XK_q);
    // The key stays down and the X server repeats it, so three key-downs come from a single press.
    // The longer limit leaves room for the delay before repeating starts.
    std::vector<MSG> keys = KeyMessages(TakeMessagesUntil(
        [](const std::vector<MSG>& so) { return KeyMessages(so).size() >= 3; }, 10000));
    // Released before the fatal check, or a failure would leave the key down on the display all
    // tests share.
    ReleaseKey(xDisplay, XK_q);
    ASSERT_GE(keys.size(), 3u);
    // A key-up between the repeats would fail here: only the real release may produce one.
    for (const MSG& key : keys) {
        EXPECT_EQ(key.message, WM_KEYDOWN);
        EXPECT_EQ(key.wParam, WPARAM('Q'));
    }
    // Bit 30 of lParam holds the key's state before the message.
    EXPECT_EQ(keys[0].lParam & (1 << 30), 0) << "first press: key was up before";
    EXPECT_NE(keys[2].lParam & (1 << 30), 0) << "repeat: key was down before";
}

TEST_F(PlatformTest, QuitComesAfterTheMessagesAlreadyQueued)
{
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    for (WPARAM n = 1; n <= 3; ++n) {
        // The codes are 'A' + 1 to 'A' + 3, that is B, C and D, which tells the three messages
        // apart below.
        ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 'A' + n, 0));
    }
    // Called before the last message is posted and yet delivered after it: WM_QUIT is handed out
    // only when the queue holds nothing else.
    PostQuitMessage(0);
    ASSERT_TRUE(PostMessageA(window, WM_KEYUP, 'Z', 0));
    std::vector<UINT> order;
    std::vector<WPARAM> params;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Creating the window may bring other messages, which do not matter for this order.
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

TEST_F(PlatformTest, CloseButtonBecomesScCloseThenWmCloseThenDestroysTheWindow)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, title, 5000);
    ASSERT_NE(shown, 0u);
    ASSERT_TRUE(SendCloseRequest(xDisplay, shown));
    std::vector<MSG> taken = TakeMessagesUntil(
        [this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    ASSERT_FALSE(IsWindow(gl.window));
    bool sawScClose = false;
    // SC_CLOSE travels through the queue, so it is looked for among the messages taken.
    for (const MSG& message : taken) {
        sawScClose |= message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE;
    }
    EXPECT_TRUE(sawScClose);
    bool sawClose = false;
    // WM_CLOSE is sent straight to the procedure and never lies in the queue, so only `received`
    // can show it.
    for (const MSG& message : received) {
        sawClose |= message.message == WM_CLOSE;
    }
    EXPECT_TRUE(sawClose) << "default SC_CLOSE sends WM_CLOSE to the procedure";
    EXPECT_TRUE(WaitForNoWindowTitled(xDisplay, title, 5000));
}

TEST_F(PlatformTest, InterruptSignalClosesLikeTheCloseButtonAndResizesBecomeWmSize)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, title, 5000);
    ASSERT_NE(shown, 0u);

    XResizeWindow(xDisplay, shown, 500, 300);
    // Xlib buffers requests, and nothing else here would send this one off before the wait begins.
    XFlush(xDisplay);
    auto resized = [](const std::vector<MSG>& so) {
        for (const MSG& message : so) {
            if (message.message == WM_SIZE && LOWORD(WPARAM(message.lParam)) == 500 &&
                HIWORD(WPARAM(message.lParam)) == 300) {
                return true;
            }
        }
        return false;
    };
    // The same test serves as the stop condition and as the check of the result, because the wait
    // also ends when time runs out.
    EXPECT_TRUE(resized(TakeMessagesUntil(resized)));
    RECT client;
    ASSERT_TRUE(GetClientRect(gl.window, &client));
    EXPECT_EQ(client.right, 500);

    // Ctrl-C: SDL turns the signal into a quit, the layer into the close command.
    raise(SIGINT);
    std::vector<MSG> taken = TakeMessagesUntil(
        [this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    // The default handling of SC_CLOSE must have destroyed the window, just as with the close
    // button.
    EXPECT_FALSE(IsWindow(gl.window));
    bool sawScClose = false;
    for (const MSG& message : taken) {
        sawScClose |= message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE;
    }
    EXPECT_TRUE(sawScClose);
}

TEST_F(PlatformTest, MinimiseAndRestoreBecomeActivationMessages)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, title, 5000);
    ASSERT_NE(shown, 0u);
    // Takes away the activation messages from opening the window, which could otherwise be
    // mistaken for those of the restore.
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 200);

    auto activation = [](const std::vector<MSG>& so, bool minimised) {
        for (const MSG& message : so) {
            // The high word of WM_ACTIVATE's wParam tells whether the window is minimised,
            // whatever the low word says about activation.
            if (message.message == WM_ACTIVATE && (HIWORD(message.wParam) != 0) == minimised) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(MinimiseWindow(xDisplay, shown));
    std::vector<MSG> taken = TakeMessagesUntil(
        [&](const std::vector<MSG>& so) { return activation(so, true); });
    EXPECT_TRUE(activation(taken, true)) << "minimised: high word non-zero";
    ASSERT_TRUE(RestoreWindow(xDisplay, shown));
    // Replaces the earlier list, so only messages that came after the restore can count.
    taken = TakeMessagesUntil([&](const std::vector<MSG>& so) { return activation(so, false); });
    EXPECT_TRUE(activation(taken, false)) << "restored: high word zero";
}

TEST_F(PlatformTest, ScreenSaverIsHeldOffOnlyWhileTheWindowRefusesIt)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    refuseScreenSaver = true;
    ShowWindow(gl.window, SW_SHOW);  // asks again at the next look at the queue
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 50);
    // Starts as the opposite of the expected answer, so the FALSE has to come from the call.
    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    bool asked = false;
    // Looked for in `received`, since it is the procedure's answer that decides.
    for (const MSG& message : received) {
        asked |= message.message == WM_SYSCOMMAND && message.wParam == SC_SCREENSAVE;
    }
    EXPECT_TRUE(asked);

    refuseScreenSaver = false;
    // Showing the window makes the layer ask once more; the refusal before does not hold for good.
    ShowWindow(gl.window, SW_SHOW);
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 50);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active) << "default processing lets it run";
}

TEST_F(PlatformTest, TranslateMessageMakesCharacters)
{
    HWND window = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    // Built by hand and never queued: TranslateMessage works from the message it is given and
    // posts the character it makes.
    MSG key = {window, WM_KEYDOWN, 'G', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    MSG arrow = {window, WM_KEYDOWN, VK_LEFT, 1, 0, {0, 0}};
    // An arrow key stands for no character, so nothing is posted and the answer is FALSE.
    EXPECT_FALSE(TranslateMessage(&arrow));
    MSG message;
    // The character must be the first message waiting, so creating the window may leave nothing in
    // the queue before it.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_CHAR);
    // Lower case, because no Shift is held although the key code is the capital 'G'.
    EXPECT_EQ(message.wParam, WPARAM('g'));
    EXPECT_TRUE(DestroyWindow(window));
}

// Each operation the shell checks fails once on request, without effect.
TEST_F(PlatformTest, InjectedFailuresFailOnceWithoutEffect)
{
    FailNextCall("RegisterClassA");
    WNDCLASSA other = TestClass();
    // A name not in use, since the class of SetUp would be refused as a duplicate even without the
    // injected failure.
    other.lpszClassName = "PlatformTestOther";
    EXPECT_EQ(RegisterClassA(&other), 0);
    EXPECT_FALSE(UnregisterClassA("PlatformTestOther", nullptr)) << "nothing was registered";

    FailNextCall("CreateWindowExA");
    EXPECT_EQ(MakeWindow(WS_POPUP, WS_EX_APPWINDOW), nullptr);
    EXPECT_TRUE(received.empty()) << "no window, no messages";

    ASSERT_TRUE(OpenGlWindow(&gl));
    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    struct Case {
        const char* operation;
        std::function<bool()> call;
    };
    // Each call reports plain success and can be repeated without changing what the later cases
    // need.
    const Case cases[] = {
        {"GetDC", [&] { return GetDC(gl.window) != nullptr; }},
        {"ChoosePixelFormat", [&] { return ChoosePixelFormat(gl.deviceContext, &request) != 0; }},
        {"wglCreateContext", [&] {
             HGLRC extra = wglCreateContext(gl.deviceContext);
             // Deletes the extra context at once, so that gl's own stays the only one.
             return extra && wglDeleteContext(extra);
         }},
        {"wglMakeCurrent", [&] { return wglMakeCurrent(gl.deviceContext, gl.context) != FALSE; }},
        {"ReleaseDC", [&] { return ReleaseDC(gl.window, gl.deviceContext) != 0; }},
        {"ChangeDisplaySettingsA",
         [&] { return ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL; }},
    };
    for (const Case& c : cases) {
        FailNextCall(c.operation);
        EXPECT_FALSE(c.call()) << c.operation;
        // The second call shows that the failure is used up by one call and left nothing broken.
        EXPECT_TRUE(c.call()) << c.operation << " works again";
    }

    // Operations that take something away are only made to fail here: a second, successful call
    // would remove what the rest of the test and the teardown still need.
    FailNextCall("wglDeleteContext");
    EXPECT_FALSE(wglDeleteContext(gl.context));
    EXPECT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context)) << "the context is still there";
    FailNextCall("DestroyWindow");
    EXPECT_FALSE(DestroyWindow(gl.window));
    EXPECT_TRUE(IsWindow(gl.window)) << "the window is still there";
    FailNextCall("UnregisterClassA");
    EXPECT_FALSE(UnregisterClassA(className, nullptr));

    // A window of its own, because the format of gl's window is already set and a second attempt
    // would be refused anyway.
    HWND fresh = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(fresh, nullptr);
    HDC freshDc = GetDC(fresh);
    int format = ChoosePixelFormat(freshDc, &request);
    FailNextCall("SetPixelFormat");
    EXPECT_FALSE(SetPixelFormat(freshDc, format, &request));
    EXPECT_TRUE(SetPixelFormat(freshDc, format, &request)) << "the failed call set nothing";
    EXPECT_TRUE(DestroyWindow(fresh));
}
