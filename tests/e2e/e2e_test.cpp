// The real program in a real Xvfb, in a temporary folder of sample data,
// used as a person would: keys, the close button, F1, minimising, answering
// its message boxes, with what it shows read back from the X server.
#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/e2e_support.h"

// Generous bounds: a sanitizer build under a loaded machine is slow, and a
// wait only ends early on its condition.
static const int WINDOW_WAIT_MS = 30000;
static const int SCREEN_WAIT_MS = 20000;
static const int EXIT_WAIT_MS = 20000;

static const int RESIDENZ = 0;
static const int TAVERNE = 1;

struct ProgramTest : ::testing::Test {
    XvfbServer server = {};
    std::string folder;
    Display* display = nullptr;
    ProgramRun run = {};

    // Starts an Xvfb of the screen and the program in a fresh sample folder;
    // the program's window, or 0.
    Window Start(const char* screen, bool withBitmap = true)
    {
        if (!StartXvfb(screen, &server, false)) {
            return 0;
        }
        folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, withBitmap);
        display = OpenDriverDisplay(server.name.c_str());
        if (display) {
            // A held key stays one key-down, however long the program takes.
            XAutoRepeatOff(display);
        }
        if (folder.empty() || !display || !StartProgram(ORVESSA_BINARY, folder, server.name, &run)) {
            return 0;
        }
        if (!withBitmap) {
            return 0;
        }
        Window window = FindWindowByTitle(display, PROGRAM_TITLE, WINDOW_WAIT_MS);
        if (window) {
            Settle(window);
        }
        return window;
    }

    // The program's exit status once it has ended, -2 when it did not end in time.
    int ExitStatus()
    {
        return WaitForProgramExit(&run, EXIT_WAIT_MS) ? run.exitStatus : -2;
    }

    // Waits until a new window draws and has had time to take the keyboard.
    void Settle(Window window)
    {
        // No pause after it: a key pressed the moment a new window draws
        // must reach it (the toolkit takes a while to report the focus).
        EXPECT_TRUE(WaitUntilDrawing(display, window, SCREEN_WAIT_MS));
    }

    // Holds Escape on the window until the program has ended; its exit status.
    int EndWithEscape(Window window)
    {
        if (!PressKeyOn(display, window, XK_Escape)) {
            return -3;
        }
        int status = ExitStatus();
        ReleaseKey(display, XK_Escape);
        return status;
    }

    // Holds F1 on the window until the window that replaces it appears.
    Window SwitchWithF1(Window window)
    {
        if (!PressKeyOn(display, window, XK_F1)) {
            return 0;
        }
        Window replacement = WaitForNewWindow(display, PROGRAM_TITLE, window, WINDOW_WAIT_MS);
        ReleaseKey(display, XK_F1);
        if (replacement) {
            Settle(replacement);
        }
        return replacement;
    }

    void TearDown() override
    {
        if (HasFailure() && !run.logPath.empty()) {
            printf("program output:\n%s\n", ReadProgramLog(run).c_str());
        }
        KillProgram(&run);
        if (display) {
            XCloseDisplay(display);
        }
        StopXvfb(&server);
        RemoveFolder(folder);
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
    EXPECT_TRUE(WindowIs(display, window, 800, 600));
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));

    ASSERT_TRUE(TapKeyOn(display, window, XK_space));
    ASSERT_TRUE(WaitForScreen(display, window, TAVERNE, SCREEN_WAIT_MS));
    ASSERT_TRUE(TapKeyOn(display, window, XK_a));
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));

    EXPECT_EQ(EndWithEscape(window), 0);
}

TEST_F(ProgramTest, ClosingTheWindowEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    // Shown: the loader now sits in its pause, which the close must cut short.
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));
    ASSERT_TRUE(SendCloseRequest(display, window));
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(ProgramTest, F1SwitchesToFullscreenAndBackShowingTheCurrentImage)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));
    EXPECT_TRUE(CursorHiddenSettles(display, false));

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    EXPECT_TRUE(WindowIs(display, fullscreen, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(display, true));
    // The new context's texture holds the decoded image at once: never white.
    int shown = SCREEN_NONE;
    CapturedImage image;
    for (int attempt = 0; attempt < 400 && (shown == SCREEN_NONE); ++attempt) {
        if (CaptureShown(display, fullscreen, &image)) {
            shown = ShownScreen(image);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown == RESIDENZ || shown == TAVERNE) << shown;

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_TRUE(WindowIs(display, windowed, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(display, false));
    EXPECT_TRUE(WaitUntilDrawing(display, windowed, SCREEN_WAIT_MS));

    EXPECT_EQ(EndWithEscape(windowed), 0);
}

TEST_F(ProgramTest, TwentyF1PressesInARowLeaveItRunningAndDrawing)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));
    for (int press = 0; press < 20; ++press) {
        SCOPED_TRACE(press);
        window = SwitchWithF1(window);
        ASSERT_NE(window, 0u);
    }
    // An even number of switches: windowed again, and still drawing.
    EXPECT_TRUE(WindowIs(display, window, 800, 600));
    EXPECT_TRUE(CursorHiddenSettles(display, false));
    EXPECT_TRUE(WaitUntilDrawing(display, window, SCREEN_WAIT_MS));
    EXPECT_EQ(EndWithEscape(window), 0);
}

TEST_F(ProgramTest, RefusedFullscreenModeAsksAndYesGoesOnWindowedAndNoEndsWithOne)
{
    Window window = Start("1024x768x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));

    // F1 is held until the question stands: the switch has begun.
    ASSERT_TRUE(PressKeyOn(display, window, XK_F1));
    ASSERT_NE(FindWindowByTitle(display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(display, "Quirn GL", XK_Return, WINDOW_WAIT_MS));
    Window windowed = WaitForNewWindow(display, PROGRAM_TITLE, window, WINDOW_WAIT_MS);
    ASSERT_NE(windowed, 0u);
    Settle(windowed);
    EXPECT_TRUE(WindowIs(display, windowed, 800, 600));
    // The F1 key-down also asked for the other image.
    EXPECT_TRUE(WaitForScreen(display, windowed, TAVERNE, SCREEN_WAIT_MS));

    ASSERT_TRUE(PressKeyOn(display, windowed, XK_F1));
    ASSERT_NE(FindWindowByTitle(display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(display, "Quirn GL", XK_Escape, WINDOW_WAIT_MS));
    ASSERT_TRUE(AnswerMessageBox(display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ExitStatus(), 1);
}

TEST_F(ProgramTest, MissingBitmapIsToldWithTheWindowGoneAndEndsWithOne)
{
    Start("800x600x24", false);
    ASSERT_NE(display, nullptr);
    Window box = FindWindowByTitle(display, "ERROR", WINDOW_WAIT_MS);
    ASSERT_NE(box, 0u);
    // The clean-up came before the message, and the bitmap loader said nothing.
    EXPECT_TRUE(WaitForNoWindowTitled(display, PROGRAM_TITLE, 5000));
    EXPECT_EQ(FindWindowByTitle(display, "Error", 0), 0u);
    EXPECT_FALSE(WaitForProgramExit(&run, 0));

    ASSERT_TRUE(TapKeyOn(display, box, XK_Return));
    EXPECT_EQ(ExitStatus(), 1);
}

TEST_F(ProgramTest, MinimisingStopsDrawingAndRestoringResumesIt)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(display, window, RESIDENZ, SCREEN_WAIT_MS));
    ASSERT_TRUE(WaitUntilDrawing(display, window, SCREEN_WAIT_MS));

    ASSERT_TRUE(MarkMinimised(display, window, true));
    EXPECT_TRUE(WaitUntilStill(display, window, SCREEN_WAIT_MS));
    ASSERT_TRUE(MarkMinimised(display, window, false));
    EXPECT_TRUE(WaitUntilDrawing(display, window, SCREEN_WAIT_MS));

    EXPECT_EQ(EndWithEscape(window), 0);
}
