// Program sessions for the end-to-end tests.
#include "tests/support/program_session.h"

#include <X11/keysym.h>
#include <cstdio>

#include "app/winmain.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/sample_folder.h"
#include "tests/support/temp_folder.h"

// The server, the folder and a driver connection; nothing runs yet.
bool OpenSession(const char* screen, ProgramSession* session, bool withBitmap)
{
    session->display = nullptr;
    session->run = ProgramRun{0, -1, ""};
    if (!StartXvfb(screen, &session->server, true)) {
        return false;
    }
    session->folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, withBitmap);
    session->display = OpenDriverDisplay(session->server.name.c_str());
    if (session->display) {
        // A held key stays one key-down, however long the program takes.
        XAutoRepeatOff(session->display);
    }
    return !session->folder.empty() && session->display;
}

// The program as a user starts it: no arguments, in its data folder.
bool StartOrvessa(const std::string& folder, const std::string& display, ProgramRun* run)
{
    return StartProgram({ORVESSA_BINARY}, folder, {"DISPLAY=" + display}, folder + "/orvessa.log",
                        run);
}

// In the session's folder, on its server.
bool LaunchProgram(ProgramSession* session)
{
    return StartOrvessa(session->folder, session->server.name, &session->run);
}

// Found by the title every render window carries.
Window FindProgramWindow(ProgramSession* session)
{
    return FindWindowByTitle(session->display, WINDOW_TITLE, WINDOW_WAIT_MS);
}

// No pause after it: a key pressed the moment a new window draws must reach
// it (the toolkit takes a while to report the focus).
bool SettleWindow(ProgramSession* session, Window window)
{
    return WaitUntilDrawing(session->display, window, PICTURE_WAIT_MS);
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

// One bound for every exit.
int ProgramExitStatus(ProgramSession* session)
{
    return WaitForProgramExit(&session->run, EXIT_WAIT_MS) ? session->run.exitStatus : -2;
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
    KillProgram(&session->run);
    if (session->display) {
        XCloseDisplay(session->display);
        session->display = nullptr;
    }
    StopXvfb(&session->server);
    RemoveFolder(session->folder);
    session->folder.clear();
}

// The program's output explains most failures.
void ProgramSessionTest::TearDown()
{
    if (HasFailure() && !session.run.logPath.empty()) {
        printf("program output:\n%s\n", ReadProgramLog(session.run).c_str());
    }
    CloseSession(&session);
}
