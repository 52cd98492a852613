// The window procedure: key table, image requests, activation, refused power
// saving, close and size, against the real layer and loader under a private Xvfb.
#include <GL/gl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "files/names.h"
#include "harness/x11_windows.h"
#include "platform/win32.h"
#include "render/display_settings.h"
#include "screen/loader.h"
#include "screen/loader_testing.h"
#include "tests/support/shell/shell_sandbox.h"
#include "tests/support/seams/test_seams.h"
#include "window/render_window.h"
#include "window/window_proc.h"

// One Xvfb and one sample folder (the current directory) for the process.
static ShellSandbox shell;

// The sandbox is entered once for the whole process, and a fatal failure here keeps the tests from
// running. The screen is 24 bits deep, while the tests that open a window ask for 16.
struct ShellEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(EnterShellSandbox("800x600x24", ORVESSA_SAMPLE_DIR, &shell)); }
    void TearDown() override { LeaveShellSandbox(&shell); }
};
// Registration happens in the initialiser, before the tests run; GoogleTest then owns the object.
static ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

// Reads the flag under the lock it shares with the loader, because a loader thread may be changing
// it. Reading does not clear it; only a reset between messages makes the next answer meaningful.
static bool AdvanceRequested()
{
    std::lock_guard<std::mutex> hold(handshakeLock);
    return advanceRequested;
}

static bool QuitRequested()
{
    std::lock_guard<std::mutex> hold(handshakeLock);
    return quitRequested;
}

// Tests send messages straight to the procedure and look at the globals it changes. SetUp
// therefore starts from an empty key table, an active window and a reset loader.
struct WindowProcTest : ::testing::Test {
    void SetUp() override
    {
        ResetLoaderForTest();
        ResetMessageBoxes();
        memset(KeyTable, 0, sizeof KeyTable);
        windowActive = true;
        DisplaySettings.fullscreen = false;
    }
    void TearDown() override
    {
        // The loader stops before the window closes, and its state is reset last, once it no
        // longer runs. Tests that did not start it, or already stopped it through WM_CLOSE, pass
        // through here too.
        StopLoader();
        CloseRenderWindow();
        ResetLoaderForTest();
    }
};

TEST_F(WindowProcTest, EveryKeyDownRequestsAnImageAndSetsItsEntryUntilKeyUp)
{
    // 0 and 255 are the two ends of the table. The window may be null because these messages need
    // only the code.
    const WPARAM codes[] = {'A', VK_SPACE, VK_ESCAPE, VK_F1, 0, 255};
    for (WPARAM code : codes) {
        SCOPED_TRACE(code);
        ResetLoaderForTest();
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYDOWN, code, 0), 0);
        EXPECT_TRUE(KeyTable[code]);
        EXPECT_TRUE(AdvanceRequested());

        // An auto-repeat is one more request, the entry stays set.
        ResetLoaderForTest();
        // Bit 30 of the last argument says the key was already down, which marks an auto-repeat.
        MainWindowProc(nullptr, WM_KEYDOWN, code, 0x40000000);
        EXPECT_TRUE(KeyTable[code]);
        EXPECT_TRUE(AdvanceRequested());

        ResetLoaderForTest();
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYUP, code, 0), 0);
        EXPECT_FALSE(KeyTable[code]);
        // The reset above cleared the earlier request, so this shows that a key up makes none of
        // its own.
        EXPECT_FALSE(AdvanceRequested());
    }
}

TEST_F(WindowProcTest, CodesPastTheTableAndSystemKeysLeaveTableAndLoaderAlone)
{
    // 0x100 + Escape would land on Escape's entry if the code were cut to a byte.
    KeyTable[VK_ESCAPE] = true;
    // 256 is the first code past the end. 0x100 + Escape is 0x11B, whose low byte is Escape's
    // 0x1B, and 0x10000 + 'A' would become 'A' if cut to 16 bits.
    const WPARAM outside[] = {256, 0x100 + VK_ESCAPE, 0x10000 + 'A', WPARAM(-1)};
    for (WPARAM code : outside) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYDOWN, code, 0), 0);
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYUP, code, 0), 0);
    }
    // Bit 29 marks Alt as held. System keys make no request even for codes inside the table.
    MainWindowProc(nullptr, WM_SYSKEYDOWN, 'A', 0x20000000);
    MainWindowProc(nullptr, WM_SYSKEYDOWN, VK_F1, 0x20000000);

    EXPECT_FALSE(AdvanceRequested());
    for (int code = 0; code < 256; ++code) {
        // Escape's entry must still be set: a key up cut to a byte would have cleared it, and a
        // stray key down would have set another.
        EXPECT_EQ(KeyTable[code], code == int(VK_ESCAPE)) << code;
    }
}

TEST_F(WindowProcTest, ActivationIsFalseOnlyWhenMinimisedAndSizeLeavesIt)
{
    struct {
        WORD state;
        WORD minimised;
        bool active;
    } const rows[] = {
        {WA_ACTIVE, 0, true},     {WA_CLICKACTIVE, 0, true}, {WA_INACTIVE, 0, true},
        {WA_ACTIVE, 1, false},    {WA_INACTIVE, 1, false},   {WA_INACTIVE, 0xFFFF, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.state << " " << row.minimised);
        // Starting from the opposite value makes the check fail if the message changes nothing.
        windowActive = !row.active;
        // The state is the low word and the minimised flag the high one. Only the high word
        // decides, so WA_INACTIVE with 0 leaves the window active.
        EXPECT_EQ(MainWindowProc(nullptr, WM_ACTIVATE, MAKEWPARAM(row.state, row.minimised), 0), 0);
        EXPECT_EQ(windowActive, row.active);
    }
    windowActive = false;
    MainWindowProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_FALSE(windowActive);
}

TEST_F(WindowProcTest, ScreenSaverIsRefusedAndOtherCommandsGetDefaultProcessing)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    EXPECT_EQ(MainWindowProc(renderWindow.window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(MainWindowProc(renderWindow.window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    // The layer asks the shown window while it pumps messages; refused, the
    // screen saver is held off.
    MSG message = {};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    // Starts as TRUE, so the check passes only if the call really writes FALSE.
    BOOL screenSaverActive = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaverActive, 0));
    EXPECT_FALSE(screenSaverActive);

    // The close command's default processing sends the close message back here.
    EXPECT_EQ(MainWindowProc(renderWindow.window, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_TRUE(QuitRequested());
}

TEST_F(WindowProcTest, SizeSetsViewportAndProjectionOfTheCurrentContext)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    // The width travels in the low word and the height in the high one. The window itself stays
    // 800 x 600; only the message says 400 x 200.
    EXPECT_EQ(MainWindowProc(renderWindow.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200)), 0);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 200);
    // A perspective's x scale is its y scale over the aspect, here 400 / 200.
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Elements 0 and 5 are the x and y scales on the diagonal. Had the 800 x 600 projection
    // stayed, the ratio would be about 1.33.
    EXPECT_NEAR(projection[5] / projection[0], 2.0, 1e-4);
}

TEST_F(WindowProcTest, CloseStopsTheLoaderAndQueuesQuitButKeepsTheWindow)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    StartLoader();
    EXPECT_EQ(MainWindowProc(renderWindow.window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(QuitRequested());

    // Messages the layer had queued come first; the quit carries 0.
    MSG message = {};
    bool quit = false;
    for (int pass = 0; pass < 10000 && !quit; ++pass) {
        // An empty queue gives 0 at once, so the loop sleeps a millisecond and tries again, up to
        // 10,000 passes, rather than waiting without end.
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            usleep(1000);
            continue;
        }
        quit = message.message == WM_QUIT;
    }
    ASSERT_TRUE(quit);
    EXPECT_EQ(message.wParam, 0u);

    RECT client = {};
    // Closing only asks the program to end. The handle still answers with its full size, and the X
    // server still finds the window by its title.
    EXPECT_TRUE(GetClientRect(renderWindow.window, &client));
    EXPECT_EQ(client.right - client.left, 800);
    Display* display = OpenDriverDisplay(shell.server.name.c_str());
    ASSERT_NE(display, nullptr);
    EXPECT_NE(FindWindowByTitle(display, WINDOW_TITLE, 5000), 0u);
    XCloseDisplay(display);
}
