// The real program in a private Xvfb and a fresh sample folder, for the
// end-to-end, stress and bad-file tests: started, its window found, ended
// with Escape or a close request, its exit status and its output.
#pragma once

// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <string>

#include "harness/process.h"
#include "harness/xvfb.h"

// Generous bounds: a sanitizer build on a loaded machine is slow, and every
// wait ends early on its condition.
constexpr int WINDOW_WAIT_MS = 30000;
constexpr int PICTURE_WAIT_MS = 20000;
constexpr int EXIT_WAIT_MS = 30000;

struct ProgramSession {
    XvfbServer server;
    std::string folder;
    Display* display;
    ProgramRun run;
};

// An Xvfb of the screen (also this process's DISPLAY) with auto-repeat off,
// and a fresh sample folder, without the cube bitmap when withBitmap is
// false. False when either could not be had.
bool OpenSession(const char* screen, ProgramSession* session, bool withBitmap = true);
// Starts the program in the folder on the display, its output into the
// folder's orvessa.log.
bool StartOrvessa(const std::string& folder, const std::string& display, ProgramRun* run);
// Starts the program in the session's folder on its display.
bool LaunchProgram(ProgramSession* session);
// The program's shown window, waiting up to WINDOW_WAIT_MS; 0 if none.
Window FindProgramWindow(ProgramSession* session);
// Waits until a new window of the program draws (and so takes keys); false
// when it did not within PICTURE_WAIT_MS.
bool SettleWindow(ProgramSession* session, Window window);
// The program's window once it draws; 0 if none.
Window WaitForProgramWindow(ProgramSession* session);
// The exit status once the program has ended, -2 when it did not end in time.
int ProgramExitStatus(ProgramSession* session);
// Holds Escape on the window until the program has ended; its exit status
// (-3 when the key could not be pressed).
int EndWithEscape(ProgramSession* session, Window window);
// Ends whatever still runs and removes the folder.
void CloseSession(ProgramSession* session);

// A test of one session: a failing test prints what the program wrote, and
// the session is closed whatever happened.
struct ProgramSessionTest : ::testing::Test {
    ProgramSession session = {};

    void TearDown() override;
};
