// The Linux program's own end-to-end cases beside the scenario table
// (scenarios_test.cpp): the X server's screen saver, twenty F1 presses in a
// row, minimising, in a real Xvfb with what it shows read back; and the
// sample data an install's layout puts beside the program.
#include <gtest/gtest.h>

#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/program/program_session.h"
#include "tests/support/program/reference_box.h"
#include "tests/support/program/screen_pictures.h"
#include "tests/support/shell/x_states.h"

static const int RESIDENZ = 0;

// A key pressed right after an image shows waits out the rest of the
// loader's pause of 1,000 ms, then a decode and a frame or two; 500 ms more
// covers those and a capture in a sanitizer build on a loaded machine.
static const int KEY_TO_IMAGE_BOUND_MS = 1000 + 500;

struct ProgramTest : ProgramSessionTest {
    // Starts an Xvfb of the screen and the program in a fresh sample
    // folder; the program's window, or 0.
    Window Start(const char* screen)
    {
        if (!OpenSession(screen, &session) || !LaunchProgram(&session)) {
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
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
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
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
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
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    ASSERT_TRUE(WaitUntilDrawing(session.display, window, PICTURE_WAIT_MS));

    ASSERT_TRUE(MarkMinimised(session.display, window, true));
    EXPECT_TRUE(WaitUntilStill(session.display, window, PICTURE_WAIT_MS));
    ASSERT_TRUE(MarkMinimised(session.display, window, false));
    EXPECT_TRUE(WaitUntilDrawing(session.display, window, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

// The program copied into an install's layout, PREFIX/bin/orvessa beside
// PREFIX/share/orvessa/data, finds that data from its own file wherever it
// is started, and names it in its help as in the line after a missing cube
// bitmap: started by its name where the search path finds it, else by its
// file; a prefix with a space is quoted for the shell. Without the data it
// says only how to make some.
TEST(InstalledLayoutTest, HelpNamesTheDataInstalledBesideTheProgram)
{
    namespace fs = std::filesystem;
    std::string root = MakeTemporaryFolder("installed");
    ASSERT_FALSE(root.empty());
    const std::string prefix = fs::canonical(root).string() + "/a prefix";
    const std::string share = prefix + "/share/orvessa";
    std::error_code failed;
    fs::create_directories(prefix + "/bin", failed);
    fs::copy_file(ORVESSA_BINARY, prefix + "/bin/orvessa", failed);
    ASSERT_FALSE(failed) << failed.message();
    const std::string empty = root + "/home";
    fs::create_directories(empty, failed);
    const std::string makeSome = "orvessa-data sample DIR/data";
    struct Row {
        bool installedData;
        bool onPath;
        std::string shown;
    } rows[] = {
        {true, true, "Sample data: cd '" + share + "' && orvessa, or " + makeSome + ".\n"},
        {true, false, "Sample data: cd '" + share + "' && '" + prefix + "/bin/orvessa', or " + makeSome + ".\n"},
        {false, true, "Sample data: " + makeSome + " writes a sample folder into DIR.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        fs::remove_all(share, failed);
        if (row.installedData) {
            fs::create_directories(share, failed);
            fs::copy(std::string(ORVESSA_SAMPLE_DIR) + "/data", share + "/data", failed);
            ASSERT_FALSE(failed) << failed.message();
        }
        const char* searched = getenv("PATH");
        std::string path = std::string(row.onPath ? prefix + "/bin:" : "") + (searched ? searched : "");
        ProgramRun run = {};
        ASSERT_TRUE(StartProgram({prefix + "/bin/orvessa", "--help"}, empty, {"PATH=" + path},
                                 empty + "/orvessa.log", &run));
        bool ended = WaitForProgramExit(&run, EXIT_WAIT_MS);
        if (!ended) {
            KillProgram(&run);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.exitStatus, 0);
        std::string output = ReadProgramLog(run);
        EXPECT_NE(output.find(row.shown), std::string::npos) << output;
    }
    RemoveFolder(root);
}

// An Escape left held at the server by an earlier run (a press sent as its
// window closed) is released before the next start: the toolkit would hand
// it to the new window as a press the moment it took the keyboard, and every
// later start would end at once.
TEST_F(ProgramTest, AnEscapeLeftHeldAtTheServerDoesNotEndTheNextStart)
{
    ASSERT_TRUE(OpenSession("800x600x24", &session));
    ASSERT_TRUE(PressKey(session.display, XK_Escape));
    ASSERT_TRUE(IsKeyHeld(session.display, XK_Escape));
    ASSERT_TRUE(LaunchProgram(&session));
    EXPECT_FALSE(IsKeyHeld(session.display, XK_Escape));
    Window window = FindProgramWindow(&session);
    ASSERT_NE(window, 0u);
    Settle(window);
    EXPECT_FALSE(WaitForProgramExit(&session.run, 1000)) << "the program ended at once";
    EXPECT_EQ(EndWithEscape(&session, window), 0);
}
