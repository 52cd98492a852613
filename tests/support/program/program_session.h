// The real program in a private Xvfb and a fresh sample folder, for the
// end-to-end, stress and bad-file tests: started, its window found, ended
// with Escape or a close request, its exit status and its output.
#pragma once

// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <string>

#include "harness/process.h"
#include "harness/window_manager.h"
#include "harness/xvfb.h"

// Generous bounds: a sanitizer build on a loaded machine is slow, and every
// wait ends early on its condition.
constexpr int WINDOW_WAIT_MS = 30000;
constexpr int PICTURE_WAIT_MS = 20000;
constexpr int EXIT_WAIT_MS = 30000;

// The status the test scripts give the sanitizers (exitcode=86), apart from
// every status the program itself ends with.
constexpr int SANITIZER_EXIT_STATUS = 86;

struct ProgramSession {
    XvfbServer server;
    std::string folder;
    Display* display;
    ProgramRun run;
    bool managed;                  // a window manager runs on the server
    WindowManagerRun windowManager;
    std::string managerFolder;     // the window manager's home and configuration
    bool outputChecked = false;    // the ended run's output was read for sanitizer reports
};

// An Xvfb of the screen (also this process's DISPLAY) with auto-repeat off,
// a fresh sample folder, without the cube bitmap when withBitmap is false,
// and with managed, openbox managing the screen. False when any of them
// could not be had.
bool OpenSession(const char* screen, ProgramSession* session, bool withBitmap = true,
                 bool managed = false);
// The same on an X server the caller runs (display ":N", also this process's
// DISPLAY), which the session does not end.
bool OpenSessionOn(const std::string& display, ProgramSession* session, bool withBitmap = true);
// Releases every key the session's X server holds down; false, with a
// failure naming the keys, when some stay down. Opening a session and every
// launch do it first.
bool ReleaseKeysHeldAt(ProgramSession* session);
// Starts the program in the folder on the display, its output into the
// folder's orvessa.log.
bool StartOrvessa(const std::string& folder, const std::string& display, ProgramRun* run);
// Starts the program in the session's folder on its display, no key held.
bool LaunchProgram(ProgramSession* session);
// When a wait passed its bound and the program still runs: says which wait,
// and writes the program's stacks and the test's to the test's output. Every
// bounded wait of a session calls it before it gives up.
void TellHang(ProgramSession* session, const char* wait);
// The program's shown window once it stays (FindSteadyWindowByTitle),
// waiting up to WINDOW_WAIT_MS; 0 if none.
Window FindProgramWindow(ProgramSession* session);
// Waits until a new window of the program draws (and so takes keys); false
// when it did not within PICTURE_WAIT_MS.
bool SettleWindow(ProgramSession* session, Window window);
// The program's window once it draws; 0 if none.
Window WaitForProgramWindow(ProgramSession* session);
// The exit status once the program has ended, -2 when it did not end in time.
// A run that ended with a sanitizer's report in its output, or with the
// sanitizers' status, fails the test.
int ProgramExitStatus(ProgramSession* session);
// The first line of a sanitizer's report in the program's output; empty when
// there is none.
std::string SanitizerReportIn(const std::string& output);
// Fails the test when the ended run wrote a sanitizer report or ended with
// SANITIZER_EXIT_STATUS.
void ExpectNoSanitizerReport(const ProgramRun& run);
// Holds Escape on the window until the program has ended; its exit status
// (-3 when the key could not be pressed).
int EndWithEscape(ProgramSession* session, Window window);
// Ends whatever still runs (the last run's output checked for sanitizer
// reports first) and removes the folders.
void CloseSession(ProgramSession* session);

// A test of one session: a failing test prints what the program wrote, and
// the session is closed whatever happened.
struct ProgramSessionTest : ::testing::Test {
    ProgramSession session = {};

    void TearDown() override;
};
