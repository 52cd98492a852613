// The real program in a real Xvfb, in a temporary folder of sample data,
// used as a person would: keys, the close button, F1, minimising, answering
// its message boxes, with what it shows read back from the X server. The
// main cases run twice: on a bare server and under a window manager
// (openbox), which frames, places and focuses the window as a desktop does.
#include <gtest/gtest.h>

#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "layout/names.h"
#include "harness/capture.h"
#include "harness/randr.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/program_session.h"
#include "tests/support/reference_box.h"
#include "tests/support/screen_pictures.h"

static const int RESIDENZ = 0;
static const int TAVERNE = 1;

// A key pressed right after an image shows waits out the rest of the
// loader's pause of 1,000 ms, then a decode and a frame or two; 500 ms more
// covers those and a capture in a sanitizer build on a loaded machine.
static const int KEY_TO_IMAGE_BOUND_MS = 1000 + 500;

struct ProgramTest : ProgramSessionTest {
    // Starts an Xvfb of the screen (managed by openbox when managed) and the
    // program in a fresh sample folder; the program's window, or 0 (always
    // 0 without the bitmap, which it needs for its window).
    Window Start(const char* screen, bool withBitmap = true, bool managed = false)
    {
        if (!OpenSession(screen, &session, withBitmap, managed) || !LaunchProgram(&session) ||
            !withBitmap) {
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

// The main cases, on a bare server (false) and under openbox (true).
struct DesktopTest : ProgramTest, ::testing::WithParamInterface<bool> {
    Window Start(const char* screen, bool withBitmap = true)
    {
        return ProgramTest::Start(screen, withBitmap, GetParam());
    }
};

static bool WindowIs(Display* display, Window window, int width, int height)
{
    int shownWidth = 0;
    int shownHeight = 0;
    return GetWindowSize(display, window, &shownWidth, &shownHeight) && shownWidth == width &&
           shownHeight == height;
}

// At the screen's origin and of the screen's size.
static bool WindowCoversScreen(Display* display, Window window)
{
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    return GetWindowGeometryOnScreen(display, window, &x, &y, &width, &height) && x == 0 &&
           y == 0 && width == DisplayWidth(display, DefaultScreen(display)) &&
           height == DisplayHeight(display, DefaultScreen(display));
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

// Milliseconds from a key press until the other screen showed, judged by
// the captures that show a screen at all: the quad turns about the window's
// corner and is out of the window for most of each turn, for seconds when
// frames come slowly on a loaded machine, so the first sight of the new
// screen may come long after the change. What bounds the change is the
// last sight of the old one: -1 when a capture begun after boundMs still
// showed it, else when the new one was first seen (-2 never, within the
// picture wait).
static long long KeyToOtherScreenMs(Display* display, Window window, int oldScreen, int newScreen,
                                   std::chrono::steady_clock::time_point pressed, int boundMs)
{
    using namespace std::chrono;
    auto deadline = pressed + milliseconds(PICTURE_WAIT_MS);
    CapturedImage image;
    while (steady_clock::now() < deadline) {
        long long begun = duration_cast<milliseconds>(steady_clock::now() - pressed).count();
        int shown = CaptureWindow(display, window, &image) ? ShownScreen(image) : SCREEN_NONE;
        if (shown == oldScreen && begun > boundMs) {
            printf("the old screen still showed %lld ms after the key\n", begun);
            return -1;
        }
        if (shown == newScreen) {
            return begun;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return -2;
}

// A window manager may take a moment to act on a state or a frame.
static bool FullscreenStateSettles(Display* display, Window window, bool fullscreen)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HasNetWmState(display, window, "_NET_WM_STATE_FULLSCREEN") == fullscreen) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

TEST_P(DesktopTest, ShowsResidenzThenEachKeyTheOtherScreenWithinASecondAndEscapeEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WindowIs(session.display, window, 800, 600));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // Pressed the moment the first image shows, the key falls early in the
    // loader's pause: the longest a key can wait.
    auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    long long seen = KeyToOtherScreenMs(session.display, window, RESIDENZ, TAVERNE, pressed,
                                        KEY_TO_IMAGE_BOUND_MS);
    printf("the other image first seen after %lld ms\n", seen);
    ASSERT_GE(seen, 0) << "a key must be noticed within a second: not within "
                       << KEY_TO_IMAGE_BOUND_MS << " ms";
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_a));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

TEST_P(DesktopTest, ClosingTheWindowEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    // Shown: the loader now sits in its pause, which the close must cut short.
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    // Under a window manager its close button: the manager sends the request.
    ASSERT_TRUE(GetParam() ? AskWindowManagerToClose(session.display, window)
                           : SendCloseRequest(session.display, window));
    EXPECT_EQ(ProgramExitStatus(&session), 0);
}

TEST_P(DesktopTest, F1SwitchesToFullscreenAndBackShowingTheCurrentImage)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    EXPECT_TRUE(CursorHiddenSettles(session.display, false));
    EXPECT_FALSE(HasNetWmState(session.display, window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(session.display, window), GetParam());

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    EXPECT_TRUE(WindowIs(session.display, fullscreen, 800, 600));
    // Fullscreen as a window manager is told it: a borderless window that
    // merely covers the screen is not fullscreen to a desktop. A bare server
    // has no one to tell, and a single mode, so there only what the window
    // asks for shows: not the borderless window's "no decorations".
    if (GetParam()) {
        EXPECT_TRUE(FullscreenStateSettles(session.display, fullscreen, true));
    }
    EXPECT_FALSE(AsksForNoDecorations(session.display, fullscreen));
    EXPECT_FALSE(IsFramed(session.display, fullscreen));
    EXPECT_TRUE(WindowCoversScreen(session.display, fullscreen));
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
    EXPECT_FALSE(HasNetWmState(session.display, windowed, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(session.display, windowed), GetParam());
    EXPECT_TRUE(CursorHiddenSettles(session.display, false));
    EXPECT_TRUE(WaitUntilDrawing(session.display, windowed, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

// Where the screen offers 800 x 600 besides its own 1024 x 768, as a
// monitor with several modes does, fullscreen is a change to that mode, and
// windowed again is the desktop's mode back. A borderless window or one
// that covers the desktop at its own mode would leave the mode alone.
TEST_P(DesktopTest, F1OnALargerScreenChangesTheDisplayModeAndBackRestoresIt)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session, true, GetParam()));
    ASSERT_TRUE(AddDisplayMode(session.display, 800, 600));
    ASSERT_TRUE(LaunchProgram(&session));
    Window window = FindProgramWindow(&session);
    ASSERT_NE(window, 0u);
    Settle(window);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    int width = 0;
    int height = 0;
    EXPECT_TRUE(GetDisplayMode(session.display, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    int x = -1;
    int y = -1;
    EXPECT_TRUE(GetWindowGeometryOnScreen(session.display, fullscreen, &x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(WaitUntilDrawing(session.display, fullscreen, PICTURE_WAIT_MS));

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_TRUE(GetDisplayMode(session.display, &width, &height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(WindowIs(session.display, windowed, 800, 600));
    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

TEST_P(DesktopTest, RefusedFullscreenModeAsksAndYesGoesOnWindowedAndNoEndsWithOne)
{
    const char* question =
        "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";
    Window window = Start("1024x768x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // F1 is held until the question stands: the switch has begun.
    ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    std::string why;
    EXPECT_TRUE(SettledBoxShowsText(session.display, "Quirn GL", question, WINDOW_WAIT_MS, &why)) << why;
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_Return, WINDOW_WAIT_MS));
    Window windowed = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
    ASSERT_NE(windowed, 0u);
    Settle(windowed);
    EXPECT_TRUE(WindowIs(session.display, windowed, 800, 600));
    EXPECT_FALSE(HasNetWmState(session.display, windowed, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(session.display, windowed), GetParam());
    // The F1 key-down also asked for the other image.
    EXPECT_TRUE(WaitForScreen(session.display, windowed, TAVERNE, PICTURE_WAIT_MS));

    ASSERT_TRUE(PressKeyOn(session.display, windowed, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_Escape, WINDOW_WAIT_MS));
    EXPECT_TRUE(SettledBoxShowsText(session.display, "ERROR", "Program Will Now Close.", WINDOW_WAIT_MS, &why))
        << why;
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

TEST_P(DesktopTest, MissingBitmapIsToldWithTheWindowGoneAndEndsWithOne)
{
    Start("800x600x24", false);
    ASSERT_NE(session.display, nullptr);
    Window box = FindWindowByTitle(session.display, "ERROR", WINDOW_WAIT_MS);
    ASSERT_NE(box, 0u);
    std::string why;
    EXPECT_TRUE(SettledBoxShowsText(session.display, "ERROR", "Initialization Failed.", WINDOW_WAIT_MS, &why))
        << why;
    // The clean-up came before the message, and the bitmap loader said nothing.
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, WINDOW_TITLE, 5000));
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    EXPECT_FALSE(WaitForProgramExit(&session.run, 0));

    ASSERT_TRUE(TapKeyOn(session.display, box, XK_Return));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "UnderOpenbox" : "BareServer");
                         });

// Whether the X server's screen saver is on, as the server itself reports it.
static bool ServerScreenSaverIsOn(Display* display)
{
    XScreenSaverInfo info = {};
    return XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info) && info.state == ScreenSaverOn;
}

// The X server, told to start its screen saver after a second without input,
// never starts it while the program runs and does once it has ended: the
// program refuses the screen saver, where default processing would let it
// come on from the first look at the queue.
TEST_F(ProgramTest, ScreenSaverStaysOffWhileItRunsAndComesOnAfterItEnds)
{
    int eventBase = 0;
    int errorBase = 0;
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(XScreenSaverQueryExtension(session.display, &eventBase, &errorBase));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    XSetScreenSaver(session.display, 1, 0, DontPreferBlanking, AllowExposures);
    XSync(session.display, False);
    // Three times the timeout without input.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_FALSE(ServerScreenSaverIsOn(session.display)) << "the screen saver came on while the program ran";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(EndWithEscape(&session, window), 0);

    bool cameOn = false;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!cameOn && std::chrono::steady_clock::now() < until) {
        cameOn = ServerScreenSaverIsOn(session.display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(cameOn) << "the server never started its screen saver, so the check above proves nothing";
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
