// Program sessions for the end-to-end tests.
#include "tests/support/program/program_session.h"

#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/stacks.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/folders/temp_folder.h"

// The sample folder and the driver's connection to the session's server,
// which holds no key down.
static bool OpenFolderAndDriver(ProgramSession* session, bool withBitmap)
{
    session->folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, withBitmap);
    session->display = OpenDriverDisplay(session->server.name.c_str());
    if (session->display) {
        // A held key stays one key-down, however long the program takes.
        XAutoRepeatOff(session->display);
        // The toolkit marks a borderless window only where this atom exists,
        // as it does on any desktop; a bare server would hide the mark.
        XInternAtom(session->display, "_MOTIF_WM_HINTS", False);
    }
    return !session->folder.empty() && session->display && ReleaseKeysHeldAt(session);
}

// A key left down (a press sent as the last window closed) would reach the
// new window as a press the moment it takes the keyboard: an Escape held
// ended every later start at once.
bool ReleaseKeysHeldAt(ProgramSession* session)
{
    std::string held;
    if (ReleaseHeldKeys(session->display, &held)) {
        return true;
    }
    ADD_FAILURE() << "keys held down at the X server " << session->server.name
                  << " could not be released (key codes " << held << ")";
    return false;
}

// The server, the window manager when asked for, the folder and a driver
// connection; the program does not run yet.
bool OpenSession(const char* screen, ProgramSession* session, bool withBitmap, bool managed)
{
    session->display = nullptr;
    session->run = ProgramRun{0, -1, ""};
    session->managed = managed;
    session->outputChecked = false;
    session->windowManager = WindowManagerRun{};
    if (!StartXvfb(screen, &session->server, true)) {
        fprintf(stderr, "%s\n", session->server.failure.c_str());
        return false;
    }
    if (managed) {
        session->managerFolder = MakeTemporaryFolder("openbox");
        if (session->managerFolder.empty() ||
            !StartWindowManager(session->server.name, session->managerFolder, &session->windowManager)) {
            return false;
        }
    }
    return OpenFolderAndDriver(session, withBitmap);
}

bool OpenSessionOn(const std::string& display, ProgramSession* session, bool withBitmap)
{
    session->display = nullptr;
    session->run = ProgramRun{0, -1, ""};
    session->managed = false;
    session->outputChecked = false;
    session->windowManager = WindowManagerRun{};
    session->server = XvfbServer{};
    session->server.name = display;
    setenv("DISPLAY", display.c_str(), 1);
    return OpenFolderAndDriver(session, withBitmap);
}

// The program as a user starts it: no arguments, in its data folder.
bool StartOrvessa(const std::string& folder, const std::string& display, ProgramRun* run)
{
    return StartProgram({ORVESSA_BINARY}, folder, {"DISPLAY=" + display}, folder + "/orvessa.log",
                        run);
}

// In the session's folder, on its server, with no key held.
bool LaunchProgram(ProgramSession* session)
{
    session->outputChecked = false;
    if (!ReleaseKeysHeldAt(session)) {
        return false;
    }
    bool started = StartOrvessa(session->folder, session->server.name, &session->run);
    WatchProgram(session->run.pid);
    return started;
}

// Only a program still running can be hung; one that ended explains itself
// through its status and output.
void TellHang(ProgramSession* session, const char* wait)
{
    if (session->run.pid == 0 || WaitForProgramExit(&session->run, 0)) {
        return;
    }
    printf("== %s passed its bound with the program still running\n", wait);
    DumpStacks(session->run.pid, "the program");
    DumpOwnStacks();
}

// Found by the title every render window carries, once it stays: not a
// first window shown for a moment early in the start.
Window FindProgramWindow(ProgramSession* session)
{
    Window window = FindSteadyWindowByTitle(session->display, WINDOW_TITLE, WINDOW_WAIT_MS);
    if (!window) {
        TellHang(session, "the wait for the program's window");
    }
    return window;
}

// No pause after it: a key pressed the moment a new window draws must reach
// it (the toolkit takes a while to report the focus).
bool SettleWindow(ProgramSession* session, Window window)
{
    if (WaitUntilDrawing(session->display, window, PICTURE_WAIT_MS)) {
        return true;
    }
    TellHang(session, "the wait for the window to draw");
    return false;
}

// Found, then settled.
Window WaitForProgramWindow(ProgramSession* session)
{
    Window window = FindProgramWindow(session);
    if (window) {
        SettleWindow(session, window);
    }
    return window;
}

// One bound for every exit, and every ended run's output read for reports.
int ProgramExitStatus(ProgramSession* session)
{
    if (!WaitForProgramExit(&session->run, EXIT_WAIT_MS)) {
        TellHang(session, "the wait for the program's exit");
        return -2;
    }
    ExpectNoSanitizerReport(session->run);
    session->outputChecked = true;
    return session->run.exitStatus;
}

// The lines AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer and
// ThreadSanitizer begin their reports with.
std::string SanitizerReportIn(const std::string& output)
{
    const char* const markers[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                   "runtime error:", "WARNING: ThreadSanitizer"};
    for (const char* marker : markers) {
        size_t found = output.find(marker);
        if (found != std::string::npos) {
            size_t start = output.rfind('\n', found);
            start = start == std::string::npos ? 0 : start + 1;
            return output.substr(start, output.find('\n', found) - start);
        }
    }
    return "";
}

// A report fails the test even where the run's status was the expected one.
void ExpectNoSanitizerReport(const ProgramRun& run)
{
    std::string report = SanitizerReportIn(ReadProgramLog(run));
    EXPECT_EQ(report, "") << "the program wrote a sanitizer report";
    if (run.pid == 0) {
        EXPECT_NE(run.exitStatus, SANITIZER_EXIT_STATUS) << "the program ended with the sanitizers' status";
    }
}

// Escape is read while it is held, so it stays down until the program ends.
int EndWithEscape(ProgramSession* session, Window window)
{
    if (!PressKeyOn(session->display, window, XK_Escape)) {
        return -3;
    }
    int status = ProgramExitStatus(session);
    ReleaseKey(session->display, XK_Escape);
    return status;
}

// In the reverse order of opening.
void CloseSession(ProgramSession* session)
{
    bool ended = session->run.pid == 0;
    KillProgram(&session->run);
    if (ended && !session->outputChecked && !session->run.logPath.empty() && !session->folder.empty()) {
        ExpectNoSanitizerReport(session->run);
    }
    if (session->display) {
        XCloseDisplay(session->display);
        session->display = nullptr;
    }
    StopWindowManager(&session->windowManager);
    StopXvfb(&session->server);
    RemoveFolder(session->folder);
    session->folder.clear();
    RemoveFolder(session->managerFolder);
    session->managerFolder.clear();
}

// The program's output explains most failures.
void ProgramSessionTest::TearDown()
{
    if (HasFailure() && !session.run.logPath.empty()) {
        printf("program output:\n%s\n", ReadProgramLog(session.run).c_str());
    }
    CloseSession(&session);
}
