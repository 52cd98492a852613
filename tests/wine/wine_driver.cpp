// The scenarios' driver for the Windows program: the cross-built orvessa.exe
// under Wine in a private Xvfb, with Wine drawing its own frames (Managed=N),
// its boxes compared with boxes of the program's kind that the reference box
// program shows under Wine on the same display beforehand.
#include "tests/support/program/program_driver.h"

#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files/names.h"
#include "harness/stacks.h"
#include "harness/wine.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/folders/whole_files.h"
#include "tests/support/program/reference_box.h"

const ProgramTraits PROGRAM = {
    "Wine",
    {Desktop::BareServer, Desktop::Depth16},
    2,
    // Wine's frame of a WS_OVERLAPPEDWINDOW: 4 on each side, 23 on top
    // (with the prefix's caption height of 18).
    808,
    627,
    XK_n,
    true,
};

// The title bar of a box Wine frames: drawn in the colours of the box's
// activation, which comes at its own time, so left out of comparisons. Its
// height follows the caption height that scripts/test-windows sets in the
// prefix (Wine's own default changed from 18 to 25 in Wine 10).
static const int WINE_TITLE_BAR_ROWS = 23;

// How long Wine takes at most to give a new window the X focus itself, and
// to activate a window after it got the focus (up to ~275 ms measured).
static const int WINE_FOCUS_WAIT_MS = 3000;
static const int WINE_ACTIVATION_MS = 500;

// A prefix no other test process holds, held until this process ends: one
// of the copies listed in ORVESSA_WINE_PREFIXES (scripts/test-windows makes
// them), else the cross build's own. Waits for one to be free.
static const std::string& HeldPrefix()
{
    static const std::string held = HoldFreeWinePrefix(
        WinePrefixList(getenv("ORVESSA_WINE_PREFIXES"), ORVESSA_WINE_PREFIX), 10 * 60 * 1000);
    return held;
}

// WINEDEBUG from ORVESSA_WINE_DEBUG, to see why a start failed.
static WineSetup WineOn(const std::string& display)
{
    WineSetup setup;
    setup.prefix = HeldPrefix();
    setup.display = display;
    if (const char* debug = getenv("ORVESSA_WINE_DEBUG")) {
        setup.debug = debug;
    }
    return setup;
}

// Wine's loader fails a start now and then before the program runs (see
// WineLoaderFailed): within this bound, long before the program's first
// window or box, the start has either failed so or gone past the loader.
static const int LOADER_FAILURE_MS = 500;
static const int LOADER_ATTEMPTS = 3;

// Starts the Windows program (an exe and its arguments) on the display in
// folder, once more when Wine's loader failed it, saying so.
static bool StartUnderWine(const std::string& display, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& logPath, ProgramRun* run)
{
    for (int attempt = 1; attempt <= LOADER_ATTEMPTS; ++attempt) {
        if (!StartWineProgram(WineOn(display), arguments, folder, logPath, run)) {
            return false;
        }
        if (!WaitForProgramExit(run, LOADER_FAILURE_MS) || !WineLoaderFailed(*run)) {
            return true;
        }
        printf("Wine's loader failed start %d of %s before it ran:\n%s\n", attempt,
               arguments[0].c_str(), ReadProgramLog(*run).c_str());
    }
    return true;
}

// A server keeps the display it started on, so every desktop's programs
// start a server of their own on its display.
bool OpenDesktop(DrivenProgram* program, Desktop desktop, const char* screen, bool withBitmap)
{
    program->desktop = desktop;
    std::string shown = screen;
    if (desktop == Desktop::Depth16) {
        shown = shown.substr(0, shown.rfind('x')) + "x16";
    }
    if (HeldPrefix().empty()) {
        ADD_FAILURE() << "no Wine prefix came free";
        return false;
    }
    return OpenSession(shown.c_str(), &program->session, withBitmap, false) &&
           EndWineServer(WineOn(program->session.server.name));
}

// Captures the box captioned caption once it has finished drawing, below
// its title bar.
static bool CaptureBoxBody(Display* display, const char* caption, CapturedImage* image)
{
    if (!CaptureSettledWindow(display, caption, image, WINDOW_WAIT_MS) ||
        image->height <= WINE_TITLE_BAR_ROWS) {
        return false;
    }
    image->rgb.erase(image->rgb.begin(), image->rgb.begin() + size_t(image->width) * 3 * WINE_TITLE_BAR_ROWS);
    image->height -= WINE_TITLE_BAR_ROWS;
    return true;
}

// The reference box program shows the box on the desktop, captured, then
// answered with Return (its default button, whose number is its status).
bool KnowBox(DrivenProgram* program, const char* caption, unsigned type, const char* text)
{
    ProgramSession* session = &program->session;
    std::string textFile = session->folder + "/reference-box.txt";
    if (!WriteText(textFile, text)) {
        return false;
    }
    ProgramRun box = {};
    if (!StartUnderWine(session->server.name,
                        {ORVESSA_WINDOWS_REFERENCE_BOX, caption, std::to_string(type), textFile},
                        session->folder, session->folder + "/reference-box.log", &box)) {
        return false;
    }
    KnownBox known = {caption, text, {}};
    bool captured = CaptureBoxBody(session->display, caption, &known.reference);
    bool answered = AnswerMessageBox(session->display, caption, XK_Return, WINDOW_WAIT_MS);
    bool ended = WaitForProgramExit(&box, EXIT_WAIT_MS);
    KillProgram(&box);
    // Gone before the program's own box of that caption may be looked for.
    bool gone = WaitForNoWindowTitled(session->display, caption, WINDOW_WAIT_MS);
    for (const KnownBox& other : program->boxes) {
        // Else the comparisons could not tell these texts apart.
        if (captured && !CapturesDiffer(other.reference, known.reference)) {
            ADD_FAILURE() << "the reference boxes of \"" << other.text << "\" and \"" << text << "\" look alike";
            return false;
        }
    }
    program->boxes.push_back(known);
    return captured && answered && ended && box.exitStatus > 0 && gone;
}

// The exe and its arguments, as Wine is given them.
static std::vector<std::string> ExeWith(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {ORVESSA_WINDOWS_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// No key is held as it starts (one would reach its window as a press).
bool Launch(DrivenProgram* program, const std::vector<std::string>& arguments)
{
    ProgramSession* session = &program->session;
    session->outputChecked = false;
    if (!ReleaseKeysHeldAt(session)) {
        return false;
    }
    bool started = StartUnderWine(session->server.name, ExeWith(arguments), session->folder,
                                  session->folder + "/orvessa.log", &session->run);
    WatchProgram(session->run.pid);
    return started;
}

// Keys pressed before Wine activates a new window are dropped, and Wine
// gives its window the X focus itself once it has: wait for that. Now and
// then (seen once, on a loaded machine, right after a message box closed)
// that hand-over does not come; a user would click the window, and the
// driver gives it the focus as a window manager would, then waits as long
// as Wine's activation takes after it.
static bool WaitForFocus(Display* display, Window window)
{
    const auto start = std::chrono::steady_clock::now();
    const auto handOver = start + std::chrono::milliseconds(WINE_FOCUS_WAIT_MS);
    const auto deadline = start + std::chrono::milliseconds(WINDOW_WAIT_MS);
    bool focusGiven = false;
    while (std::chrono::steady_clock::now() < deadline) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == window) {
            if (focusGiven) {
                std::this_thread::sleep_for(std::chrono::milliseconds(WINE_ACTIVATION_MS));
            }
            return true;
        }
        if (!focusGiven && std::chrono::steady_clock::now() >= handOver) {
            focusGiven = FocusWindow(display, window);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool SettleNewWindow(DrivenProgram* program, Window window)
{
    if (!SettleWindow(&program->session, window)) {
        return false;
    }
    if (!WaitForFocus(program->session.display, window)) {
        TellHang(&program->session, "the wait for Wine to give the window the keyboard");
        return false;
    }
    return true;
}

bool BoxShowsKnownText(DrivenProgram* program, const char* caption, std::string* why)
{
    for (const KnownBox& box : program->boxes) {
        if (box.caption != caption) {
            continue;
        }
        CapturedImage shown;
        if (!CaptureBoxBody(program->session.display, caption, &shown)) {
            *why = std::string("no settled box \"") + caption + "\"";
            TellHang(&program->session, "the wait for a box");
            return false;
        }
        if (CapturesDiffer(shown, box.reference)) {
            *why = "the box \"" + box.caption + "\" shows another text than \"" + box.text + "\"";
            return false;
        }
        return true;
    }
    *why = std::string("no box captioned \"") + caption + "\" was expected";
    return false;
}

// Wine turns the close request into WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE.
bool RequestClose(DrivenProgram* program, Window window)
{
    return SendCloseRequest(program->session.display, window);
}

void CloseDesktop(DrivenProgram* program)
{
    KillProgram(&program->session.run);
    if (!program->session.server.name.empty() && !HeldPrefix().empty()) {
        EndWineServer(WineOn(program->session.server.name));
    }
    CloseSession(&program->session);
}

// Its server is ended before and after: one started on this display would
// outlive the program.
bool LaunchWithoutDisplay(const std::string& folder, const std::string& display, ProgramRun* run,
                          const std::vector<std::string>& arguments)
{
    if (HeldPrefix().empty() || !EndWineServer(WineOn(display))) {
        return false;
    }
    bool started = StartUnderWine(display, ExeWith(arguments), folder, folder + "/orvessa.log", run);
    if (started && WaitForProgramExit(run, EXIT_WAIT_MS)) {
        EndWineServer(WineOn(display));
    }
    return started;
}

// The prefix's Z: drive is the root of this side's file system.
std::string ProgramPathOf(const std::string& path)
{
    std::error_code ignored;
    std::string full = std::filesystem::weakly_canonical(path, ignored).string();
    for (char& c : full) {
        c = c == '/' ? '\\' : c;
    }
    return "Z:" + full;
}

// The exe runs in the cross build, whose own sample folder it points to, by
// its file: the command prompt would not find it in the sample folder.
std::string SampleHintOfProgram()
{
    std::string exe = ORVESSA_WINDOWS_EXE;
    std::string build = std::filesystem::path(exe).parent_path().parent_path().string();
    std::string program = ProgramPathOf(exe.substr(0, exe.size() - std::string(".exe").size()));
    return "cd /d " + ProgramPathOf(build + "/sample") + " && " + program +
           ", or orvessa-data sample DIR\\data";
}
