// The scenarios' driver for the Linux program: the real orvessa in a private
// Xvfb (bare, under openbox, or of 16 bits) or as an X client of XWayland
// under a headless weston.
#include "tests/support/program/program_driver.h"

#include <X11/keysym.h>
#include <cstdio>
#include <filesystem>

#include "files/names.h"
#include "harness/stacks.h"
#include "harness/x11_windows.h"
#include "tests/support/program/reference_box.h"
#include "tests/support/folders/temp_folder.h"

const ProgramTraits PROGRAM = {
    "Linux",
    {Desktop::BareServer, Desktop::Openbox, Desktop::Depth16, Desktop::XWayland},
    4,
    800,
    600,
    XK_Escape,
    false,
};

// weston's output: as large as the refused-mode screen, so that XWayland's
// one mode refuses 800 x 600 too.
static const int WESTON_WIDTH = 1024;
static const int WESTON_HEIGHT = 768;

// The harness's session on an XWayland: weston first, then the session's
// folder and driver connection on its display.
static bool OpenOnXWayland(DrivenProgram* program, bool withBitmap)
{
    std::string folder = MakeTemporaryFolder("weston");
    std::string why;
    if (folder.empty() || !StartWeston(folder, WESTON_WIDTH, WESTON_HEIGHT, &program->weston, &why)) {
        ADD_FAILURE() << "no weston: " << why;
        RemoveFolder(folder);
        return false;
    }
    program->session.managerFolder = folder;
    return OpenSessionOn(program->weston.display, &program->session, withBitmap);
}

bool OpenDesktop(DrivenProgram* program, Desktop desktop, const char* screen, bool withBitmap)
{
    program->desktop = desktop;
    switch (desktop) {
    case Desktop::XWayland:
        return OpenOnXWayland(program, withBitmap);
    case Desktop::Depth16: {
        std::string deep = screen;
        std::string shallow = deep.substr(0, deep.rfind('x')) + "x16";
        return OpenSession(shallow.c_str(), &program->session, withBitmap, false);
    }
    case Desktop::Openbox:
        return OpenSession(screen, &program->session, withBitmap, true);
    case Desktop::BareServer:
        break;
    }
    return OpenSession(screen, &program->session, withBitmap, false);
}

// The boxes' texts are read from the boxes themselves.
bool KnowBox(DrivenProgram* program, const char* caption, unsigned, const char* text)
{
    program->boxes.push_back({caption, text, {}});
    return true;
}

// SDL would take a Wayland display of the test's own session; the program
// is an X client here, as on an X desktop. No key is held as it starts.
bool Launch(DrivenProgram* program, const std::vector<std::string>& arguments)
{
    ProgramSession* session = &program->session;
    session->outputChecked = false;
    if (!ReleaseKeysHeldAt(session)) {
        return false;
    }
    std::vector<std::string> command = {ORVESSA_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    bool started = StartProgram(command, session->folder,
                                {"DISPLAY=" + session->server.name, "SDL_VIDEODRIVER=x11"},
                                session->folder + "/orvessa.log", &session->run);
    WatchProgram(session->run.pid);
    return started;
}

// The toolkit takes the focus it is given at once: drawing is enough.
bool SettleNewWindow(DrivenProgram* program, Window window)
{
    return SettleWindow(&program->session, window);
}

bool BoxShowsKnownText(DrivenProgram* program, const char* caption, std::string* why)
{
    for (const KnownBox& box : program->boxes) {
        if (box.caption == caption) {
            bool shown = SettledBoxShowsText(program->session.display, caption, box.text.c_str(),
                                             WINDOW_WAIT_MS, why);
            if (!shown) {
                TellHang(&program->session, "the wait for a box");
            }
            return shown;
        }
    }
    *why = std::string("no box captioned \"") + caption + "\" was expected";
    return false;
}

bool RequestClose(DrivenProgram* program, Window window)
{
    return program->desktop == Desktop::Openbox ? AskWindowManagerToClose(program->session.display, window)
                                                : SendCloseRequest(program->session.display, window);
}

void CloseDesktop(DrivenProgram* program)
{
    // The X connection and the folders first: weston's end ends XWayland.
    ProgramSession* session = &program->session;
    std::string westonFolder = program->desktop == Desktop::XWayland ? session->managerFolder : "";
    if (!westonFolder.empty()) {
        session->managerFolder.clear();
    }
    CloseSession(session);
    StopWeston(&program->weston);
    RemoveFolder(westonFolder);
}

bool LaunchWithoutDisplay(const std::string& folder, const std::string& display, ProgramRun* run,
                          const std::vector<std::string>& arguments)
{
    unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> command = {ORVESSA_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return StartProgram(command, folder, {"DISPLAY=" + display}, folder + "/orvessa.log", run);
}

std::string ProgramPathOf(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::canonical(path, ignored).string();
}

// The program runs in the build, whose own sample folder it points to, by
// its file (the build folder is on no search path).
std::string SampleHintOfProgram()
{
    return "cd " + ProgramPathOf(ORVESSA_SAMPLE_DIR) + " && " + ProgramPathOf(ORVESSA_BINARY) +
           ", or orvessa-data sample DIR/data";
}
