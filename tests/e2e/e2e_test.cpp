// The real program in a real Xvfb, in a temporary folder of sample data,
// used as a person would: keys, the close button, F1, minimising, answering
// its message boxes, with what it shows read back from the X server.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <thread>

#include "app/winmain.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/program_session.h"
#include "tests/support/screen_pictures.h"

static const int RESIDENZ = 0;
static const int TAVERNE = 1;

struct ProgramTest : ProgramSessionTest {
    // Starts an Xvfb of the screen and the program in a fresh sample folder;
    // the program's window, or 0 (always 0 without the bitmap, which it
    // needs for its window).
    Window Start(const char* screen, bool withBitmap = true)
    {
        if (!OpenSession(screen, &session, withBitmap) || !LaunchProgram(&session) || !withBitmap) {
            return 0;
        }
        Window window = FindProgramWindow(&session);
        if (window) {
            Settle(window);
        }
        return window;
    }

    // Waits until a new window draws and has had time to take the keyboard.
    void Settle(Window window)
    {
        EXPECT_TRUE(SettleWindow(&session, window));
    }

    // Holds F1 on the window until the window that replaces it appears.
    Window SwitchWithF1(Window window)
    {
        if (!PressKeyOn(session.display, window, XK_F1)) {
            return 0;
        }
        Window replacement = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
        ReleaseKey(session.display, XK_F1);
        if (replacement) {
            Settle(replacement);
        }
        return replacement;
    }
};

static bool WindowIs(Display* display, Window window, int width, int height)
{
    int shownWidth = 0;
    int shownHeight = 0;
    return GetWindowSize(display, window, &shownWidth, &shownHeight) && shownWidth == width &&
           shownHeight == height;
}

static bool CursorHiddenSettles(Display* display, bool hidden)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (IsCursorHidden(display) == hidden) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

TEST_F(ProgramTest, ShowsResidenzThenEachKeyTheOtherScreenAndEscapeEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WindowIs(session.display, window, 800, 600));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    ASSERT_TRUE(WaitForScreen(session.display, window, TAVERNE, PICTURE_WAIT_MS));
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_a));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

TEST_F(ProgramTest, ClosingTheWindowEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    // Shown: the loader now sits in its pause, which the close must cut short.
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    ASSERT_TRUE(SendCloseRequest(session.display, window));
    EXPECT_EQ(ProgramExitStatus(&session), 0);
}

TEST_F(ProgramTest, F1SwitchesToFullscreenAndBackShowingTheCurrentImage)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    EXPECT_TRUE(CursorHiddenSettles(session.display, false));

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    EXPECT_TRUE(WindowIs(session.display, fullscreen, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(session.display, true));
    // The new context's texture holds the decoded image at once: never white.
    int shown = SCREEN_NONE;
    CapturedImage image;
    for (int attempt = 0; attempt < 400 && (shown == SCREEN_NONE); ++attempt) {
        if (CaptureWindow(session.display, fullscreen, &image)) {
            shown = ShownScreen(image);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown == RESIDENZ || shown == TAVERNE) << shown;

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_TRUE(WindowIs(session.display, windowed, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(session.display, false));
    EXPECT_TRUE(WaitUntilDrawing(session.display, windowed, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

TEST_F(ProgramTest, TwentyF1PressesInARowLeaveItRunningAndDrawing)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    for (int press = 0; press < 20; ++press) {
        SCOPED_TRACE(press);
        window = SwitchWithF1(window);
        ASSERT_NE(window, 0u);
    }
    // An even number of switches: windowed again, and still drawing.
    EXPECT_TRUE(WindowIs(session.display, window, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(session.display, false));
    EXPECT_TRUE(WaitUntilDrawing(session.display, window, PICTURE_WAIT_MS));
    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

TEST_F(ProgramTest, RefusedFullscreenModeAsksAndYesGoesOnWindowedAndNoEndsWithOne)
{
    Window window = Start("1024x768x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // F1 is held until the question stands: the switch has begun.
    ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_Return, WINDOW_WAIT_MS));
    Window windowed = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
    ASSERT_NE(windowed, 0u);
    Settle(windowed);
    EXPECT_TRUE(WindowIs(session.display, windowed, 800, 600));
    // The F1 key-down also asked for the other image.
    EXPECT_TRUE(WaitForScreen(session.display, windowed, TAVERNE, PICTURE_WAIT_MS));

    ASSERT_TRUE(PressKeyOn(session.display, windowed, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_Escape, WINDOW_WAIT_MS));
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

TEST_F(ProgramTest, MissingBitmapIsToldWithTheWindowGoneAndEndsWithOne)
{
    Start("800x600x24", false);
    ASSERT_NE(session.display, nullptr);
    Window box = FindWindowByTitle(session.display, "ERROR", WINDOW_WAIT_MS);
    ASSERT_NE(box, 0u);
    // The clean-up came before the message, and the bitmap loader said nothing.
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, WINDOW_TITLE, 5000));
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    EXPECT_FALSE(WaitForProgramExit(&session.run, 0));

    ASSERT_TRUE(TapKeyOn(session.display, box, XK_Return));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

TEST_F(ProgramTest, MinimisingStopsDrawingAndRestoringResumesIt)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    ASSERT_TRUE(WaitUntilDrawing(session.display, window, PICTURE_WAIT_MS));

    ASSERT_TRUE(MarkMinimised(session.display, window, true));
    EXPECT_TRUE(WaitUntilStill(session.display, window, PICTURE_WAIT_MS));
    ASSERT_TRUE(MarkMinimised(session.display, window, false));
    EXPECT_TRUE(WaitUntilDrawing(session.display, window, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}
