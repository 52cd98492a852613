// Helpers for the shell's tests: a temporary folder holding the sample data,
// the real program started in it on a given display and reaped with its exit
// status, and reading which screen image a capture shows.
#pragma once

#include <string>
#include <sys/types.h>

#include "harness/xvfb.h"
#include "harness/x11_driver.h"

// The title every render window carries.
constexpr const char* PROGRAM_TITLE = "Orvessa 3D powered by Drunvik (Almeth)";

// A new temporary folder with a copy of sampleDir's data folder; without the
// cube bitmap when withBitmap is false. Empty string on failure.
std::string MakeSampleFolder(const char* sampleDir, bool withBitmap);
void RemoveFolder(const std::string& folder);

// For in-process tests: a private Xvfb of the given screen as DISPLAY, a
// sample folder as the current directory, and a white ScreenBuffer.
struct ShellSandbox {
    XvfbServer server;
    std::string folder;
};
bool EnterShellSandbox(const char* screen, const char* sampleDir, ShellSandbox* sandbox);
void LeaveShellSandbox(ShellSandbox* sandbox);

struct ProgramRun {
    pid_t pid;       // 0 once reaped
    int exitStatus;  // valid once reaped; -1 when killed by a signal
    std::string logPath;
};

// Starts binary in folder on the display (":N"); its output goes to a log
// file in the folder.
bool StartProgram(const char* binary, const std::string& folder, const std::string& display,
                  ProgramRun* run);
// True once the program has ended, within timeoutMs; run->exitStatus then holds its status.
bool WaitForProgramExit(ProgramRun* run, int timeoutMs);
// Ends a program still running (a test that failed half-way) and reaps it.
void KillProgram(ProgramRun* run);
// What the program wrote, for a failure's explanation.
std::string ReadProgramLog(const ProgramRun& run);

// Which screen image a capture shows, by the sample screens' signature
// colours: 0 residenz, 1 taverne, SCREEN_WHITE the white start-up quad,
// SCREEN_NONE when none is visible (the quad swung out of the window).
constexpr int SCREEN_WHITE = 2;
constexpr int SCREEN_NONE = -1;
int ShownScreen(const CapturedImage& image);

// Captures the part of the window that lies on the screen. Without a window
// manager a framed window sits at its client offset and runs past the edge
// of an 800 x 600 screen, where a capture of the whole window is refused.
bool CaptureShown(Display* display, Window window, CapturedImage* image);

// Polls captures of the window until one shows the screen image, within timeoutMs.
bool WaitForScreen(Display* display, Window window, int screen, int timeoutMs);

// A window titled title other than notThis (the window a switch replaced),
// waiting up to timeoutMs; 0 if none.
Window WaitForNewWindow(Display* display, const char* title, Window notThis, int timeoutMs);

// Gives the window the keyboard focus (there is no window manager to do so),
// then taps the key, or presses it for the caller to release once its
// effect is seen: the program reads Escape and F1 while they are held, and
// a tap's press and release can both arrive before it looks.
bool TapKeyOn(Display* display, Window window, unsigned long keysym);
bool PressKeyOn(Display* display, Window window, unsigned long keysym);

// Minimise and restore by the window's state properties alone, as a window
// manager announces them, leaving the window mapped so that it can still be
// captured while the program believes it minimised.
bool MarkMinimised(Display* display, Window window, bool minimised);

// Waits for a message box captioned caption and answers it with the key.
bool AnswerMessageBox(Display* display, const char* caption, unsigned long keysym, int timeoutMs);

// True when two captures differ in some pixel: the picture is moving.
bool CapturesDiffer(const CapturedImage& first, const CapturedImage& second);

// Waits, within timeoutMs, for the picture to move (two captures 50 ms
// apart that differ) or to stand still (two captures 300 ms apart that are
// equal).
bool WaitUntilDrawing(Display* display, Window window, int timeoutMs);
bool WaitUntilStill(Display* display, Window window, int timeoutMs);
