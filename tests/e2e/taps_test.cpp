// Instant key taps, as automation tools, remote desktops and on-screen
// keyboards send them (press and release back to back, no hold): each tap of
// Escape ends the program and each tap of F1 switches it, in fresh runs, on a
// bare server and under a window manager. The taps come at once, 0.3 s and
// 1 s after the first image, in turn, where the loader pauses and the loop
// draws.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "files/names.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/program/program_session.h"
#include "tests/support/program/screen_pictures.h"

namespace {

const int RESIDENZ = 0;
const int RUNS = 20;
const int TAP_DELAYS_MS[] = {0, 300, 1000};
const int DELAY_COUNT = 3;
// A tap the program missed leaves it running: this long without the effect
// is a lost tap, not a slow one (a run takes about a second).
const int TAP_EFFECT_WAIT_MS = 10000;

// Bare server (false) or openbox (true).
struct TapTest : ProgramSessionTest, ::testing::WithParamInterface<bool> {
    // A fresh run, shown and drawing its first image, then the wait of the
    // run's turn; its window, or 0.
    Window StartAndWait(int run)
    {
        if (!LaunchProgram(&session)) {
            return 0;
        }
        Window window = WaitForProgramWindow(&session);
        if (window == 0 || !WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS) ||
            !FocusWindow(session.display, window)) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TAP_DELAYS_MS[run % DELAY_COUNT]));
        return window;
    }

    void Report(const char* key, const int* effective)
    {
        for (int delay = 0; delay < DELAY_COUNT; ++delay) {
            int runs = (RUNS + DELAY_COUNT - 1 - delay) / DELAY_COUNT;
            printf("%s tapped %d ms after the first image: %d of %d\n", key, TAP_DELAYS_MS[delay],
                   effective[delay], runs);
        }
    }
};

TEST_P(TapTest, EveryEscapeTapEndsTheProgramWithZero)
{
    ASSERT_TRUE(OpenSession("800x600x24", &session, true, GetParam()));
    int ended[DELAY_COUNT] = {0, 0, 0};
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        Window window = StartAndWait(run);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(TapKey(session.display, XK_Escape));
        bool exited = WaitForProgramExit(&session.run, TAP_EFFECT_WAIT_MS);
        EXPECT_TRUE(exited) << "the tap was lost";
        if (exited) {
            ExpectNoSanitizerReport(session.run);
            EXPECT_EQ(session.run.exitStatus, 0);
            ended[run % DELAY_COUNT] += 1;
        } else {
            KillProgram(&session.run);
        }
    }
    Report("Escape", ended);
}

TEST_P(TapTest, EveryF1TapSwitchesOnce)
{
    ASSERT_TRUE(OpenSession("800x600x16", &session, true, GetParam()));
    int switched[DELAY_COUNT] = {0, 0, 0};
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        Window window = StartAndWait(run);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(TapKey(session.display, XK_F1));
        Window fullscreen = WaitForNewWindow(session.display, WINDOW_TITLE, window, TAP_EFFECT_WAIT_MS);
        EXPECT_NE(fullscreen, 0u) << "the tap was lost";
        if (fullscreen != 0) {
            switched[run % DELAY_COUNT] += 1;
            // One tap, one switch: the fullscreen window stays.
            ASSERT_TRUE(SettleWindow(&session, fullscreen));
            EXPECT_EQ(FindWindowByTitle(session.display, WINDOW_TITLE, 0), fullscreen);
            EXPECT_EQ(EndWithEscape(&session, fullscreen), 0);
        } else {
            KillProgram(&session.run);
        }
    }
    Report("F1", switched);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TapTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "UnderOpenbox" : "BareServer");
                         });

}  // namespace
