// The SDL backend on a 1024 x 768 x 24 Xvfb, driven and watched through the
// X server: window sizes and pixels as X sees them, XTest keys, close
// requests, signals, minimising, the screen-saver poll and injected failures.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/win32_fixture.h"
#include "tests/support/seams/test_seams.h"
#include "tests/support/display/xvfb_environment.h"
#include "harness/x11_driver.h"

// Shared by every test here. Both stand above `environment` because statics in one file are
// initialised in order, and its initialiser takes their addresses. The tests look at windows and
// send keys through xDisplay, independently of what the backend reports.
static XvfbServer xvfb;
static Display* xDisplay;

// One Xvfb for the whole test program: the backend stays on the display it first opened.
static const bool environment = AddXvfbEnvironment("1024x768x24", &xvfb, &xDisplay);

// The portable fixture, with no recorded boxes and no injected failures left over.
class SdlBackendTest : public PlatformTest {
protected:
    // Clearing comes before the base set-up, so that a failure armed by an earlier test cannot hit
    // a call made while this one is being prepared.
    void SetUp() override
    {
        ResetMessageBoxes();
        ClearInjectedFailures();
        PlatformTest::SetUp();
    }
    // An ASSERT that returns early can leave a failure armed; it is dropped first so that the base
    // clean-up runs against calls that work.
    void TearDown() override
    {
        ClearInjectedFailures();
        PlatformTest::TearDown();
    }
};

TEST_F(SdlBackendTest, ShownWindowIsTheClientSizeOnTheXServer)
{
    const DWORD styles[] = {WS_OVERLAPPEDWINDOW, WS_POPUP};
    for (DWORD style : styles) {
        SCOPED_TRACE(style == WS_POPUP ? "WS_POPUP" : "WS_OVERLAPPEDWINDOW");
        HWND window = MakeWindow(style, WS_EX_APPWINDOW, 640, 400);
        ASSERT_NE(window, nullptr);
        // The lookup below goes by title on the X server, so the window is shown first; a result
        // of 0 means none appeared in time.
        ShowWindow(window, SW_SHOW);
        Window shown = FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000);
        ASSERT_NE(shown, 0u);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(GetWindowSize(xDisplay, shown, &width, &height));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 400);
        EXPECT_TRUE(DestroyWindow(window));
        // Both rounds use the same title. Without waiting for the first window to vanish, the
        // second round could find and measure the old one.
        EXPECT_TRUE(WaitForNoWindowTitled(xDisplay, TEST_WINDOW_TITLE, 5000));
    }
}

TEST_F(SdlBackendTest, SwappedFrameIsWhatTheWindowShows)
{
    ASSERT_TRUE(OpenGlWindow(&gl, 64, 48));
    Window shown = FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000);
    ASSERT_NE(shown, 0u);
    CapturedImage image = {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool green = false;
    // What X shows can lag behind the first swap, so the frame is drawn, swapped and captured
    // again until it turns green or five seconds have passed.
    while (!green && std::chrono::steady_clock::now() < deadline) {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(gl.deviceContext);
        // Waits for the GL work to complete before the X server is asked for the pixels.
        glFinish();
        // The width is compared before any pixel is read, so a failed or wrongly sized capture
        // just leads to another round. Only the first pixel is looked at, which is enough for a
        // frame cleared to one colour.
        green = CaptureWindow(xDisplay, shown, &image) && image.width == 64 &&
                image.rgb[0] == 0 && image.rgb[1] == 255 && image.rgb[2] == 0;
    }
    EXPECT_TRUE(green);
}

// X keysym, the virtual-key code it must arrive as.
struct KeyCase {
    unsigned long keysym;
    WPARAM virtualKey;
};

TEST_F(SdlBackendTest, KeysArriveInOrderWithTheirVirtualKeyCodes)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    ASSERT_NE(FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000), 0u);
    // Keysyms and virtual keys do not map one to one: XK_a is lower case but arrives as 'A', a
    // left or right modifier becomes the general VK_SHIFT or VK_CONTROL, and both Return and
    // keypad Enter give VK_RETURN.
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
    for (const KeyCase& key : keys) {
        ASSERT_TRUE(TapKey(xDisplay, key.keysym)) << key.keysym;
    }
    // Each tap makes a key-down and a key-up, so 27 keys need 54 messages. The wait can also end
    // without them, which is why the size is asserted before anything is indexed.
    std::vector<MSG> taken = TakeMessagesUntil(
        [count](const std::vector<MSG>& so) { return KeyMessages(so).size() >= 2 * count; });
    std::vector<MSG> keyMessages = KeyMessages(taken);
    ASSERT_EQ(keyMessages.size(), 2 * count);
    // Key number n owns messages 2n and 2n + 1. F1, at index 4, is checked at 8 and 9, both with
    // wParam 112.
    for (size_t index = 0; index < count; ++index) {
        SCOPED_TRACE(keys[index].keysym);
        EXPECT_EQ(keyMessages[2 * index].message, WM_KEYDOWN);
        EXPECT_EQ(keyMessages[2 * index].wParam, keys[index].virtualKey);
        EXPECT_EQ(keyMessages[2 * index + 1].message, WM_KEYUP);
        EXPECT_EQ(keyMessages[2 * index + 1].wParam, keys[index].virtualKey);
        EXPECT_EQ(keyMessages[2 * index].hwnd, gl.window);
    }
}

TEST_F(SdlBackendTest, AltHeldAndF10MakeSystemKeysAndAltF4Closes)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    ASSERT_NE(FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000), 0u);
    // Alt stays down around the X tap, which turns X into a system key. F10 is one without Alt,
    // and the final B must be ordinary again, showing that the Alt state ended with its release.
    // Four keys, down and up, make the eight messages.
    PressKey(xDisplay, XK_Alt_L);
    TapKey(xDisplay, XK_x);
    ReleaseKey(xDisplay, XK_Alt_L);
    TapKey(xDisplay, XK_F10);
    TapKey(xDisplay, XK_b);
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
    // The condition ignores the messages and watches the window itself, so the wait ends as soon
    // as default processing has destroyed it.
    TakeMessagesUntil([this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    EXPECT_FALSE(IsWindow(gl.window));
}

TEST_F(SdlBackendTest, AutoRepeatedKeyArrivesAsRepeatedKeyDowns)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    ASSERT_NE(FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000), 0u);
    PressKey(xDisplay, XK_q);
    // Q is held while messages are collected, and the X server's own auto-repeat supplies the
    // second and third key-down. The longer limit leaves room for the delay before repeating
    // starts.
    std::vector<MSG> keys = KeyMessages(TakeMessagesUntil(
        [](const std::vector<MSG>& so) { return KeyMessages(so).size() >= 3; }, 10000));
    // Released only after collecting, so the real WM_KEYUP cannot be among the messages checked
    // below.
    ReleaseKey(xDisplay, XK_q);
    ASSERT_GE(keys.size(), 3u);
    // X by default reports a repeat as a release followed by a press; no such release may reach
    // the queue as WM_KEYUP.
    for (const MSG& key : keys) {
        EXPECT_EQ(key.message, WM_KEYDOWN);
        EXPECT_EQ(key.wParam, WPARAM('Q'));
    }
    // Bit 30 of lParam holds the key's previous state: 0 if it was up, 1 if it was already down.
    EXPECT_EQ(keys[0].lParam & (1 << 30), 0) << "first press: key was up before";
    EXPECT_NE(keys[2].lParam & (1 << 30), 0) << "repeat: key was down before";
}

TEST_F(SdlBackendTest, CloseButtonBecomesScCloseThenWmCloseThenDestroysTheWindow)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000);
    ASSERT_NE(shown, 0u);
    ASSERT_TRUE(SendCloseRequest(xDisplay, shown));
    std::vector<MSG> taken = TakeMessagesUntil(
        [this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    ASSERT_FALSE(IsWindow(gl.window));
    // The two messages are looked for in different places: SC_CLOSE passes through the queue and
    // is in `taken`, while WM_CLOSE is sent straight to the window procedure and shows up only in
    // `received`.
    bool sawScClose = false;
    for (const MSG& message : taken) {
        sawScClose |= message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE;
    }
    EXPECT_TRUE(sawScClose);
    bool sawClose = false;
    for (const MSG& message : received) {
        sawClose |= message.message == WM_CLOSE;
    }
    EXPECT_TRUE(sawClose) << "default SC_CLOSE sends WM_CLOSE to the procedure";
    // IsWindow speaks only for the backend's handle; this checks that the X window has gone as
    // well.
    EXPECT_TRUE(WaitForNoWindowTitled(xDisplay, TEST_WINDOW_TITLE, 5000));
}

TEST_F(SdlBackendTest, InterruptSignalClosesLikeTheCloseButtonAndResizesBecomeWmSize)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000);
    ASSERT_NE(shown, 0u);

    XResizeWindow(xDisplay, shown, 500, 300);
    // Xlib buffers requests, and nothing after this asks the server for a reply, so without the
    // flush the resize might never be sent.
    XFlush(xDisplay);
    // Serves as the stop condition and then as the check on the result, since the wait may also
    // run out. It looks for exactly 500 by 300, so a WM_SIZE with another size does not count.
    auto resized = [](const std::vector<MSG>& so) {
        for (const MSG& message : so) {
            if (message.message == WM_SIZE && LOWORD(WPARAM(message.lParam)) == 500 &&
                HIWORD(WPARAM(message.lParam)) == 300) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(resized(TakeMessagesUntil(resized)));
    // The size the backend remembers must follow the resize too, not just the message.
    RECT client;
    ASSERT_TRUE(GetClientRect(gl.window, &client));
    EXPECT_EQ(client.right, 500);

    // Ctrl-C: SDL turns the signal into a quit, the backend into the close command.
    raise(SIGINT);
    // The default action of SIGINT ends the process, so getting this far already shows that a
    // handler was in place.
    std::vector<MSG> taken = TakeMessagesUntil(
        [this](const std::vector<MSG>&) { return !IsWindow(gl.window); });
    EXPECT_FALSE(IsWindow(gl.window));
    bool sawScClose = false;
    for (const MSG& message : taken) {
        sawScClose |= message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE;
    }
    EXPECT_TRUE(sawScClose);
}

TEST_F(SdlBackendTest, MinimiseAndRestoreBecomeActivationMessages)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    Window shown = FindWindowByTitle(xDisplay, TEST_WINDOW_TITLE, 5000);
    ASSERT_NE(shown, 0u);
    // A condition that is never true makes this run for its whole limit, which empties the queue
    // of what opening the window left there before activation is watched.
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 200);

    // The high word of WM_ACTIVATE's wParam tells whether the window is minimised; any non-zero
    // value counts, hence the comparison with 0 before matching it to the flag. The low word is
    // not considered.
    auto activation = [](const std::vector<MSG>& so, bool minimised) {
        for (const MSG& message : so) {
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
    // Replaces the earlier messages, so the restored state has to be proved by a message taken
    // after RestoreWindow.
    taken = TakeMessagesUntil([&](const std::vector<MSG>& so) { return activation(so, false); });
    EXPECT_TRUE(activation(taken, false)) << "restored: high word zero";
}

TEST_F(SdlBackendTest, ScreenSaverIsHeldOffOnlyWhileTheWindowRefusesIt)
{
    ASSERT_TRUE(OpenGlWindow(&gl));
    // The fixture's window procedure answers by this flag. The backend puts the question to it as
    // WM_SYSCOMMAND with SC_SCREENSAVE, and the answer decides whether the saver may run.
    refuseScreenSaver = true;
    ShowWindow(gl.window, SW_SHOW);  // asks again at the next look at the queue
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 50);
    // Starts as the opposite of the expected answer, so a call that succeeds without writing the
    // value is noticed.
    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    // The question goes directly to the window procedure, so it is searched for in `received` and
    // not among the messages taken from the queue.
    bool asked = false;
    for (const MSG& message : received) {
        asked |= message.message == WM_SYSCOMMAND && message.wParam == SC_SCREENSAVE;
    }
    EXPECT_TRUE(asked);

    // Changing the flag alone does nothing until the window is asked again, so the second
    // ShowWindow and look at the queue are needed. `active` is FALSE from the first half, so TRUE
    // must be a new answer.
    refuseScreenSaver = false;
    ShowWindow(gl.window, SW_SHOW);
    TakeMessagesUntil([](const std::vector<MSG>&) { return false; }, 50);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active) << "default processing lets it run";
}

// Each operation the shell checks fails once on request, without effect.
TEST_F(SdlBackendTest, InjectedFailuresFailOnceWithoutEffect)
{
    FailNextCall("RegisterClassA");
    WNDCLASSA other = TestClass();
    other.lpszClassName = "PlatformTestOther";
    // A failed registration must leave no entry behind; unregistering the same name confirms that
    // there is none.
    EXPECT_EQ(RegisterClassA(&other), 0);
    EXPECT_FALSE(UnregisterClassA("PlatformTestOther", nullptr)) << "nothing was registered";

    FailNextCall("CreateWindowExA");
    EXPECT_EQ(MakeWindow(WS_POPUP, WS_EX_APPWINDOW), nullptr);
    // The backend sends WM_SIZE from inside a successful CreateWindowExA, so an empty list shows
    // that the failure came before any window existed.
    EXPECT_TRUE(received.empty()) << "no window, no messages";

    // Opened only now, with no failure armed, because the remaining steps need a working window,
    // device context and GL context.
    ASSERT_TRUE(OpenGlWindow(&gl));
    PIXELFORMATDESCRIPTOR request = FormatRequest(16, 16);
    struct Case {
        const char* operation;
        // Returns true when the operation succeeded, which brings handles, format numbers and
        // status codes down to one kind of answer.
        std::function<bool()> call;
    };
    // Only operations that can be repeated without harm to later steps belong here, since each
    // runs twice. The device context is still used after ReleaseDC because it is the window's own
    // and outlives the release.
    const Case cases[] = {
        {"GetDC", [&] { return GetDC(gl.window) != nullptr; }},
        {"ChoosePixelFormat", [&] { return ChoosePixelFormat(gl.deviceContext, &request) != 0; }},
        {"wglCreateContext", [&] {
             // The extra context is deleted at once, so the successful second run leaves nothing
             // behind and gl.context stays current.
             HGLRC extra = wglCreateContext(gl.deviceContext);
             return extra && wglDeleteContext(extra);
         }},
        {"wglMakeCurrent", [&] { return wglMakeCurrent(gl.deviceContext, gl.context) != FALSE; }},
        {"ReleaseDC", [&] { return ReleaseDC(gl.window, gl.deviceContext) != 0; }},
        {"ChangeDisplaySettingsA",
         [&] { return ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL; }},
    };
    // The same call is made twice: the first uses up the armed failure, and the second must get
    // through without it being cleared.
    for (const Case& c : cases) {
        FailNextCall(c.operation);
        EXPECT_FALSE(c.call()) << c.operation;
        EXPECT_TRUE(c.call()) << c.operation << " works again";
    }

    // The destroying calls stay out of the table because a successful second run would remove what
    // the following checks use. Each fails once, and the object it was meant to destroy is then
    // shown to be alive.
    FailNextCall("wglDeleteContext");
    EXPECT_FALSE(wglDeleteContext(gl.context));
    EXPECT_TRUE(wglMakeCurrent(gl.deviceContext, gl.context)) << "the context is still there";
    FailNextCall("DestroyWindow");
    EXPECT_FALSE(DestroyWindow(gl.window));
    EXPECT_TRUE(IsWindow(gl.window)) << "the window is still there";
    FailNextCall("UnregisterClassA");
    EXPECT_FALSE(UnregisterClassA(TEST_CLASS_NAME, nullptr));

    // gl.window already has its pixel format, which can be set only once, so SetPixelFormat is
    // tried on a new window.
    HWND fresh = MakeWindow(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(fresh, nullptr);
    HDC freshDc = GetDC(fresh);
    int format = ChoosePixelFormat(freshDc, &request);
    FailNextCall("SetPixelFormat");
    EXPECT_FALSE(SetPixelFormat(freshDc, format, &request));
    EXPECT_TRUE(SetPixelFormat(freshDc, format, &request)) << "the failed call set nothing";
    EXPECT_TRUE(DestroyWindow(fresh));
}
