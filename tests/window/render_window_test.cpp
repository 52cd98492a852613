// The render window's opening and closing against the real layer and Mesa
// under a private 800 x 600 x 16 Xvfb, with message boxes recorded and single
// platform calls made to fail.
#include <GL/gl.h>
#include <cstdio>
#include <gtest/gtest.h>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/x11_windows.h"
#include "platform/win32.h"
#include "render/display_settings.h"
#include "render/scene.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/shell/shell_sandbox.h"
#include "tests/support/shell/x_states.h"
#include "tests/support/seams/test_seams.h"
#include "window/render_window.h"

// An 800 x 600 x 16 screen takes the fullscreen mode the program asks for.
static ShellSandbox shell;

// GoogleTest runs SetUp once before the first test and TearDown once after the last. A fatal
// failure in SetUp keeps the tests from running, so they can rely on the sandbox.
struct ShellEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(EnterShellSandbox("800x600x16", ORVESSA_SAMPLE_DIR, &shell)); }
    void TearDown() override { LeaveShellSandbox(&shell); }
};
// The variable exists for its initialiser, which registers the environment before the tests are
// run. GoogleTest takes ownership of the object and deletes it.
static ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

// The icon tells the two kinds of failure apart: exclamation for a step of the opening,
// information for a step of the release.
static const UINT OPEN_ERROR = MB_OK | MB_ICONEXCLAMATION;
static const UINT SHUTDOWN_ERROR = MB_OK | MB_ICONINFORMATION;

struct ExpectedBox {
    const char* text;
    const char* caption;
    UINT type;
};

// The recorded boxes are exactly these, in this order.
static void ExpectBoxes(const std::vector<ExpectedBox>& expected)
{
    const std::vector<RecordedMessageBox>& boxes = RecordedMessageBoxes();
    // Fatal, because the loop below indexes boxes by the expected count. It leaves only this
    // helper, so the calling test carries on after a mismatch.
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(boxes[i].text, expected[i].text) << i;
        EXPECT_EQ(boxes[i].caption, expected[i].caption) << i;
        EXPECT_EQ(boxes[i].type, expected[i].type) << i;
    }
}

// Checks that the four handles are forgotten, not that the resources are gone: after failed
// releases they are null as well. Tests that care about the resource itself ask the X server or
// open again.
static void ExpectNothingHeld()
{
    EXPECT_EQ(renderWindow.instance, nullptr);
    EXPECT_EQ(renderWindow.window, nullptr);
    EXPECT_EQ(renderWindow.deviceContext, nullptr);
    EXPECT_EQ(renderWindow.renderingContext, nullptr);
}

// Whether the X server shows no cursor over the window, once it has caught up.
static bool CursorHiddenSettles(bool hidden)
{
    // A connection of its own sees the window from outside, as the server shows it. Failing to
    // connect counts as not settled, whichever state was asked for.
    Display* display = OpenDriverDisplay(shell.server.name.c_str());
    if (!display) {
        return false;
    }
    // This is the overload taking a display, not a recursive call.
    bool settled = CursorHiddenSettles(display, hidden);
    XCloseDisplay(display);
    return settled;
}

// Compares the client area, so borders and title bar do not count. A failing GetClientRect, as
// with no window, gives false.
static bool ClientIs(int width, int height)
{
    RECT client = {};
    return GetClientRect(renderWindow.window, &client) && client.right - client.left == width &&
           client.bottom - client.top == height;
}

// The window handles, the display settings, the recorded boxes and the injected failures are
// shared by the whole process, so they are put back around each test.
struct RenderWindowTest : ::testing::Test {
    void SetUp() override
    {
        ResetMessageBoxes();
        ClearInjectedFailures();
        DisplaySettings.fullscreen = false;
    }
    void TearDown() override
    {
        // Must come before the close, or a failure the test queued and did not use up would hit a
        // release step here.
        ClearInjectedFailures();
        CloseRenderWindow();
        DisplaySettings.fullscreen = false;
    }
};

// Follows one full cycle of opening, checking, closing and opening again. The second window is
// left for TearDown to close.
TEST_F(RenderWindowTest, OpensWindowedWithCurrentContextAndSceneAndClosesQuietly)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    ExpectBoxes({});
    EXPECT_NE(renderWindow.instance, nullptr);
    EXPECT_NE(renderWindow.deviceContext, nullptr);
    EXPECT_NE(renderWindow.renderingContext, nullptr);
    EXPECT_TRUE(ClientIs(800, 600));

    // The context is current, has the requested buffers, and the scene is set up.
    GLint depthBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    GLint viewport[4] = {};
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A pixel format may offer more depth than the 16 bits asked for, so this is a lower bound.
    EXPECT_GE(depthBits, 16);
    EXPECT_TRUE(doubleBuffered);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_TRUE(glIsTexture(cubeTexture));
    EXPECT_TRUE(glIsTexture(screenTexture));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(CursorHiddenSettles(false));

    CloseRenderWindow();
    ExpectBoxes({});
    ExpectNothingHeld();
    // The class went with it: a second opening registers it again.
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    ExpectBoxes({});
}

// Each row makes one step of the opening fail and expects false, a single box with that step's
// message and no handle kept. The rows follow the order in which a window gets its class, device
// context, pixel format and rendering context.
TEST_F(RenderWindowTest, EachFailingStepIsToldAfterEverythingIsReleased)
{
    struct {
        const char* operation;
        const char* message;
    } const rows[] = {
        {"RegisterClassA", "Failed To Register The Window Class."},
        {"CreateWindowExA", "Window Creation Error."},
        {"GetDC", "Can't Create A GL Device Context."},
        {"ChoosePixelFormat", "Can't Find A Suitable PixelFormat."},
        {"SetPixelFormat", "Can't Set The PixelFormat."},
        {"wglCreateContext", "Can't Create A GL Rendering Context."},
        {"wglMakeCurrent", "Can't Activate The GL Rendering Context."},
    };
    // One after another in one process: a row that left the class registered
    // or a window behind would break the next row's opening.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        ResetMessageBoxes();
        // Just one call fails. In the wglMakeCurrent row the clean-up calls the same function
        // again and succeeds, so no release box joins the opening's message.
        FailNextCall(row.operation);
        EXPECT_FALSE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
        ExpectBoxes({{row.message, "ERROR", OPEN_ERROR}});
        ExpectNothingHeld();
        ClearInjectedFailures();
    }
    ResetMessageBoxes();
    // With no failure queued the opening succeeds, which shows that the last row too left nothing
    // in the way.
    EXPECT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    ExpectBoxes({});
}

TEST_F(RenderWindowTest, ReleaseFailureDuringCleanUpIsToldBeforeTheOpeningFailure)
{
    // The first make-current fails the opening, the second the clean-up's release.
    FailNextCall("wglMakeCurrent");
    FailNextCall("wglMakeCurrent");
    EXPECT_FALSE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    // The clean-up runs before the opening reports its own failure, so the release box is recorded
    // first.
    ExpectBoxes({{"Release Of DC And RC Failed.", "SHUTDOWN ERROR", SHUTDOWN_ERROR},
                 {"Can't Activate The GL Rendering Context.", "ERROR", OPEN_ERROR}});
    ExpectNothingHeld();
}

TEST_F(RenderWindowTest, MissingBitmapFailsTheOpeningWithOneMessageAndTheWindowGone)
{
    ASSERT_EQ(rename(SampleBitmapFile().c_str(), "vrq.bmp.away"), 0);
    bool opened = OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false);
    // The bitmap goes back before the result is checked, so a failed expectation cannot leave
    // later tests without it.
    ASSERT_EQ(rename("vrq.bmp.away", SampleBitmapFile().c_str()), 0);

    EXPECT_FALSE(opened);
    ExpectBoxes({{"Initialization Failed.", "ERROR", OPEN_ERROR}});
    ExpectNothingHeld();
    // A null handle would not show that the window was destroyed, so the X server is asked as
    // well.
    Display* display = OpenDriverDisplay(shell.server.name.c_str());
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(WaitForNoWindowTitled(display, WINDOW_TITLE, 5000));
    XCloseDisplay(display);
}

TEST_F(RenderWindowTest, ClosingAfterFailedWindowCreationShowsNothing)
{
    FailNextCall("CreateWindowExA");
    EXPECT_FALSE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    // Drops the box of the failed opening, so that the check below sees only what the close shows.
    ResetMessageBoxes();
    CloseRenderWindow();
    ExpectBoxes({});
}

TEST_F(RenderWindowTest, EveryFailedReleaseHasItsBoxAndTheLaterStepsStillRun)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    // The close nulls the handles even when a release fails, so they are copied now for the
    // release by hand further down.
    RenderWindowHandles held = renderWindow;
    for (const char* operation :
         {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow", "UnregisterClassA"}) {
        // One failure is queued for each of the five release steps. Five boxes in this order then
        // prove that no failure cut the sequence short.
        FailNextCall(operation);
    }
    CloseRenderWindow();
    ExpectBoxes({{"Release Of DC And RC Failed.", "SHUTDOWN ERROR", SHUTDOWN_ERROR},
                 {"Release Rendering Context Failed.", "SHUTDOWN ERROR", SHUTDOWN_ERROR},
                 {"Release Device Context Failed.", "SHUTDOWN ERROR", SHUTDOWN_ERROR},
                 {"Could Not Release hWnd.", "SHUTDOWN ERROR", SHUTDOWN_ERROR},
                 {"Could Not Unregister Class.", "SHUTDOWN ERROR", SHUTDOWN_ERROR}});
    ExpectNothingHeld();

    // Forgotten but not released: a second close has nothing left to try.
    ResetMessageBoxes();
    CloseRenderWindow();
    ExpectBoxes({});

    // Release by hand what the failed calls left, and the window opens again.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(wglDeleteContext(held.renderingContext));
    ASSERT_TRUE(ReleaseDC(held.window, held.deviceContext));
    ASSERT_TRUE(DestroyWindow(held.window));
    ASSERT_TRUE(UnregisterClassA("Orvessa", held.instance));
    EXPECT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    ExpectBoxes({});
}

TEST_F(RenderWindowTest, FullscreenHidesTheCursorUntilClosed)
{
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, true));
    ExpectBoxes({});
    // SetUp set this to false, so the opening itself has recorded the mode.
    EXPECT_TRUE(DisplaySettings.fullscreen);
    EXPECT_TRUE(ClientIs(800, 600));
    EXPECT_TRUE(CursorHiddenSettles(true));

    CloseRenderWindow();
    ExpectBoxes({});
    ExpectNothingHeld();
    // The cursor shows over the next window again.
    DisplaySettings.fullscreen = false;
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, false));
    EXPECT_TRUE(CursorHiddenSettles(false));
}

TEST_F(RenderWindowTest, RefusedFullscreenModeAsksAndYesOpensWindowed)
{
    FailNextCall("ChangeDisplaySettingsA");
    // The answer is scripted before the opening, because the question is asked and answered inside
    // that call.
    ScriptMessageBoxAnswers({IDYES});
    ASSERT_TRUE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, true));
    ExpectBoxes({{"The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed "
                  "Mode Instead?",
                  "Quirn GL", MB_YESNO | MB_ICONEXCLAMATION}});
    // The flag follows what was really opened, not what the caller asked for.
    EXPECT_FALSE(DisplaySettings.fullscreen);
    EXPECT_TRUE(ClientIs(800, 600));
    EXPECT_TRUE(CursorHiddenSettles(false));
}

// After "No" the opening returns false without its usual clean-up: the flag stays true and the
// instance is kept, unlike the failures above, which leave nothing held.
TEST_F(RenderWindowTest, RefusedFullscreenModeAndNoEndsWithTheClassStillRegistered)
{
    FailNextCall("ChangeDisplaySettingsA");
    ScriptMessageBoxAnswers({IDNO});
    EXPECT_FALSE(OpenRenderWindow(WINDOW_TITLE, 800, 600, 16, true));
    ExpectBoxes({{"The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed "
                  "Mode Instead?",
                  "Quirn GL", MB_YESNO | MB_ICONEXCLAMATION},
                 {"Program Will Now Close.", "ERROR", MB_OK | MB_ICONSTOP}});
    EXPECT_TRUE(DisplaySettings.fullscreen);
    EXPECT_EQ(renderWindow.window, nullptr);
    ASSERT_NE(renderWindow.instance, nullptr);

    // The program ends here; for the next test, release the class by hand.
    EXPECT_TRUE(UnregisterClassA("Orvessa", renderWindow.instance));
    // Cleared so that TearDown's close does not meet a class that is already unregistered.
    renderWindow.instance = nullptr;
    // TearDown resets this only after its close, so it is cleared here to let that close run as
    // for a window.
    DisplaySettings.fullscreen = false;
}
