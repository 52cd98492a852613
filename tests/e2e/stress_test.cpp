// The real program used roughly: a thousand keys at auto-repeat speed, two
// hundred fullscreen switches, and closes at every stage of the loader. Each
// run must end with 0 in time, and no capture may show a torn screen.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/program/program_session.h"
#include "tests/support/program/screen_pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

const int RESIDENZ = 0;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct StressTest : ProgramSessionTest {
    // Starts the program in the open session; its window, or 0.
    Window Launch()
    {
        return LaunchProgram(&session) ? WaitForProgramWindow(&session) : 0;
    }
};

// Captures the window and fails the test when the screen quad shows parts of
// both images; false when no capture could be had (the window went away).
bool CaptureIsWhole(Display* display, Window window, int* captures)
{
    CapturedImage image;
    if (!CaptureWindow(display, window, &image)) {
        return false;
    }
    *captures += 1;
    EXPECT_FALSE(ShowsMixedScreens(image)) << "capture " << *captures << " shows a torn screen";
    return true;
}

TEST_F(StressTest, AThousandKeyPressesAtAutoRepeatSpeed)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    Window window = Launch();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    ASSERT_TRUE(FocusWindow(session.display, window));

    // Thirty presses a second, a key's auto-repeat rate, paced by the clock
    // so that slow captures do not slow the presses.
    const int presses = 1000;
    const auto interval = std::chrono::microseconds(1000000 / 30);
    int captures = 0;
    int changes = 0;
    int lastShown = RESIDENZ;
    Clock::time_point start = Clock::now();
    for (int press = 0; press < presses; ++press) {
        std::this_thread::sleep_until(start + press * interval);
        ASSERT_TRUE(TapKey(session.display, XK_space));
        if (press % 10 == 0) {
            CapturedImage image;
            ASSERT_TRUE(CaptureWindow(session.display, window, &image));
            captures += 1;
            EXPECT_FALSE(ShowsMixedScreens(image)) << "press " << press;
            int shown = ShownScreenImage(image);
            if (shown >= 0 && shown != lastShown) {
                changes += 1;
                lastShown = shown;
            }
        }
    }
    double seconds = SecondsSince(start);
    printf("%d presses in %.1f s, %d captures, %d changes of image seen\n", presses, seconds,
           captures, changes);
    // The loader serves about one request a second, however many keys come.
    EXPECT_GT(changes, 3);
    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

TEST_F(StressTest, TwoHundredFullscreenSwitchesOnA16BitScreen)
{
    ASSERT_TRUE(OpenSession("800x600x16", &session));
    Window window = Launch();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    const int switches = 200;
    int captures = 0;
    Clock::time_point start = Clock::now();
    for (int done = 0; done < switches; ++done) {
        SCOPED_TRACE(done);
        // F1 is read while held: hold it until the replacement stands.
        ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
        Window replacement = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
        ReleaseKey(session.display, XK_F1);
        ASSERT_NE(replacement, 0u);
        window = replacement;
        SettleWindow(&session, window);
        CaptureIsWhole(session.display, window, &captures);
    }
    printf("%d switches in %.1f s, %d captures\n", switches, SecondsSince(start), captures);
    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

// Where the loader is when the close request comes.
enum class CloseMoment { AfterKey, WaitingForUpload, Pausing };

// Twenty runs, each closed at a later point of the loader's cycle.
void CloseTwentyTimes(ProgramSession* session, CloseMoment moment)
{
    const int runs = 20;
    double slowestClose = 0;
    Clock::time_point start = Clock::now();
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(LaunchProgram(session));
        Window window = WaitForProgramWindow(session);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitForScreenImage(session->display, window, RESIDENZ, PICTURE_WAIT_MS));
        // 0 to 1,140 ms: across a whole pause, so the request lands in
        // each of the loader's states in turn.
        auto delay = std::chrono::milliseconds(60 * run);
        if (moment == CloseMoment::WaitingForUpload) {
            // No frames while minimised: the key's image is decoded and
            // posted (within one pause) and then waits.
            ASSERT_TRUE(MarkMinimised(session->display, window, true));
            ASSERT_TRUE(WaitUntilStill(session->display, window, 15000));
            delay += std::chrono::milliseconds(1100);
        }
        if (moment != CloseMoment::Pausing) {
            ASSERT_TRUE(TapKeyOn(session->display, window, XK_space));
        }
        std::this_thread::sleep_for(delay);
        Clock::time_point closed = Clock::now();
        ASSERT_TRUE(SendCloseRequest(session->display, window));
        EXPECT_EQ(ProgramExitStatus(session), 0);
        slowestClose = std::max(slowestClose, SecondsSince(closed));
        if (session->run.pid != 0) {
            KillProgram(&session->run);
        }
    }
    printf("%d closes in %.1f s, slowest %.2f s from request to exit\n", runs, SecondsSince(start),
           slowestClose);
}

TEST_F(StressTest, CloseRightAfterAKeyTwentyTimes)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    CloseTwentyTimes(&session, CloseMoment::AfterKey);
}

TEST_F(StressTest, CloseWhileAnImageWaitsForItsUploadTwentyTimes)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    CloseTwentyTimes(&session, CloseMoment::WaitingForUpload);
}

TEST_F(StressTest, CloseWhileTheLoaderPausesTwentyTimes)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    CloseTwentyTimes(&session, CloseMoment::Pausing);
}

}  // namespace
