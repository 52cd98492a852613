// The end-to-end scenarios, written once and run on every desktop of the
// program the test is linked with (the Linux program or the Windows program
// under Wine; see tests/support/program/program_driver.h): the first screen, keys,
// Escape, the close button, F1 there and back, the refused mode's question,
// a missing and a broken cube bitmap, no display at all, and the command
// line: --help, --version and arguments it ignores. What a program
// does differently is a field of PROGRAM, never a second copy of a scenario.
#include "tests/support/program/program_driver.h"

#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/process.h"
#include "harness/randr.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "orvessa_version.h"
#include "tests/support/bitmaps/bad_bitmaps.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/program/screen_pictures.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/shell/x_states.h"

namespace {

// The first screen, and the ones each key shows after it (taverne, then
// residenz again, while there are two).
const int RESIDENZ = 0;
const int NEXT_SCREEN = NextScreenEntry(RESIDENZ);
const int SCREEN_AFTER_NEXT = NextScreenEntry(NEXT_SCREEN);

// A key pressed right after an image shows waits out the rest of the
// loader's pause of 1,000 ms, then a decode and a frame or two; 500 ms more
// covers those and a capture in a sanitizer build on a loaded machine.
const int KEY_TO_IMAGE_BOUND_MS = 1000 + 500;

const char* const QUESTION_CAPTION = "Quirn GL";
const char* const QUESTION =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

// The program's desktops among the wanted ones, in the program's order.
std::vector<Desktop> DesktopsOf(std::initializer_list<Desktop> wanted)
{
    std::vector<Desktop> rows;
    for (int index = 0; index < PROGRAM.desktopCount; ++index) {
        for (Desktop desktop : wanted) {
            if (PROGRAM.desktops[index] == desktop) {
                rows.push_back(desktop);
            }
        }
    }
    return rows;
}

// What the program wrote, its lines ended by "\n": a Windows program's C
// runtime ends them with "\r\n".
std::string OutputLines(const ProgramRun& run)
{
    std::string output = ReadProgramLog(run);
    std::string lines;
    for (size_t index = 0; index < output.size(); ++index) {
        if (!(output[index] == '\r' && index + 1 < output.size() && output[index + 1] == '\n')) {
            lines += output[index];
        }
    }
    return lines;
}

// How often text stands in output.
int Occurrences(const std::string& output, const std::string& text)
{
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) {
        count += 1;
    }
    return count;
}

std::string RowName(const ::testing::TestParamInfo<Desktop>& info)
{
    return DesktopName(info.param);
}

// At the screen's origin and of the screen's size.
bool WindowCoversScreen(Display* display, Window window)
{
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    return GetWindowGeometryOnScreen(display, window, &x, &y, &width, &height) && x == 0 &&
           y == 0 && width == DisplayWidth(display, DefaultScreen(display)) &&
           height == DisplayHeight(display, DefaultScreen(display));
}

// A window manager may take a moment to act on a state or a frame.
template <typename Check>
bool Settles(Check check)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Milliseconds from a key press until the other screen showed, judged by
// the captures that show a screen at all: the quad turns about the window's
// corner and is out of the window for most of each turn, for seconds when
// frames come slowly on a loaded machine, so the first sight of the new
// screen may come long after the change. What bounds the change is the
// last sight of the old one: -1 when a capture begun after boundMs still
// showed it, else when the new one was first seen (-2 never, within the
// picture wait).
long long KeyToOtherScreenMs(Display* display, Window window, int oldScreen, int newScreen,
                             std::chrono::steady_clock::time_point pressed, int boundMs)
{
    using namespace std::chrono;
    auto deadline = pressed + milliseconds(PICTURE_WAIT_MS);
    CapturedImage image;
    while (steady_clock::now() < deadline) {
        long long begun = duration_cast<milliseconds>(steady_clock::now() - pressed).count();
        int shown = CaptureWindow(display, window, &image) ? ShownScreenImage(image) : SCREEN_NONE;
        if (shown == oldScreen && begun > boundMs) {
            printf("the old screen still showed %lld ms after the key\n", begun);
            return -1;
        }
        if (shown == newScreen) {
            return begun;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return -2;
}

struct ScenarioTest : ::testing::TestWithParam<Desktop> {
    DrivenProgram program = {};
    ProgramSession& session = program.session;

    // The desktop, the program started on it and its window ready; 0 if not.
    Window Start(const char* screen)
    {
        return OpenDesktop(&program, GetParam(), screen) && Launch(&program) ? ReadyWindow(&program) : 0;
    }

    // Holds F1 on the window until the window that replaces it appears; that
    // one once it is ready, or 0.
    Window SwitchWithF1(Window window)
    {
        if (!PressKeyOn(session.display, window, XK_F1)) {
            return 0;
        }
        Window replacement = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
        ReleaseKey(session.display, XK_F1);
        return replacement && SettleNewWindow(&program, replacement) ? replacement : 0;
    }

    // Waits for the box and checks its text.
    void ExpectBox(const char* caption)
    {
        std::string why;
        EXPECT_TRUE(BoxShowsKnownText(&program, caption, &why)) << why;
    }

    void TearDown() override
    {
        if (HasFailure() && !session.run.logPath.empty()) {
            printf("program output:\n%s\n", ReadProgramLog(session.run).c_str());
        }
        CloseDesktop(&program);
    }
};

// What a user does first, on every desktop whose X server passes the
// harness's keys on. XWayland under a headless weston does not: weston has
// no seat there, and though the window takes the X focus, neither XTest's
// keys (they change the server's key state, which a client sees only on its
// next focus change) nor key events sent to the window reach the program.
using KeyScenarioTest = ScenarioTest;

TEST_P(KeyScenarioTest, ShowsResidenzThenEachKeyTheOtherScreenWithinASecondAndEscapeEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // Pressed the moment the first image shows, the key falls early in the
    // loader's pause: the longest a key can wait.
    auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    long long seen = KeyToOtherScreenMs(session.display, window, RESIDENZ, NEXT_SCREEN, pressed,
                                        KEY_TO_IMAGE_BOUND_MS);
    printf("the other image first seen after %lld ms\n", seen);
    ASSERT_GE(seen, 0) << "a key must be noticed within a second: not within "
                       << KEY_TO_IMAGE_BOUND_MS << " ms";
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_a));
    ASSERT_TRUE(WaitForScreenImage(session.display, window, SCREEN_AFTER_NEXT, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, KeyScenarioTest,
                         ::testing::ValuesIn(DesktopsOf({Desktop::BareServer, Desktop::Openbox,
                                                         Desktop::Depth16})),
                         RowName);

// The first screen and the close button, on every desktop.
using CloseScenarioTest = ScenarioTest;

TEST_P(CloseScenarioTest, ShowsResidenzAndClosingTheWindowEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    // Shown: the loader now sits in its pause, which the close must cut short.
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    ASSERT_TRUE(RequestClose(&program, window));
    EXPECT_EQ(ProgramExitStatus(&session), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CloseScenarioTest,
                         ::testing::ValuesIn(DesktopsOf({Desktop::BareServer, Desktop::Openbox,
                                                         Desktop::Depth16, Desktop::XWayland})),
                         RowName);

// The rows of display modes and boxes, on an X server of the harness's own,
// bare and managed (the 16-bit screen is already the F1 rows' own).
using ModeScenarioTest = ScenarioTest;

TEST_P(ModeScenarioTest, F1SwitchesToFullscreenAndBackShowingTheCurrentImage)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    const bool managed = GetParam() == Desktop::Openbox;
    Display* display = session.display;
    EXPECT_TRUE(CursorHiddenSettles(display, false));
    EXPECT_FALSE(HasNetWmState(display, window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(display, window), managed);

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    EXPECT_TRUE(WindowIs(display, fullscreen, 800, 600));
    // Fullscreen as a window manager is told it: a borderless window that
    // merely covers the screen is not fullscreen to a desktop. A bare server
    // has no one to tell, and a single mode, so there only what the window
    // asks for shows: not the borderless window's "no decorations".
    if (managed) {
        EXPECT_TRUE(Settles([&] { return HasNetWmState(display, fullscreen, "_NET_WM_STATE_FULLSCREEN"); }));
    }
    EXPECT_EQ(AsksForNoDecorations(display, fullscreen), PROGRAM.fullscreenAsksForNoDecorations);
    EXPECT_FALSE(IsFramed(display, fullscreen));
    EXPECT_TRUE(WindowCoversScreen(display, fullscreen));
    EXPECT_TRUE(CursorHiddenSettles(display, true));
    // The new context's texture holds the decoded image at once, never
    // white, and the F1 key-down also asked for the other image.
    int shown = SCREEN_NONE;
    CapturedImage image;
    for (int attempt = 0; attempt < 400 && (shown == SCREEN_NONE); ++attempt) {
        if (CaptureWindow(display, fullscreen, &image)) {
            shown = ShownScreenImage(image);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown == RESIDENZ || shown == NEXT_SCREEN) << shown;
    EXPECT_TRUE(WaitForScreenImage(display, fullscreen, NEXT_SCREEN, PICTURE_WAIT_MS));

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_FALSE(HasNetWmState(display, windowed, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(display, windowed), managed);
    EXPECT_TRUE(CursorHiddenSettles(display, false));
    EXPECT_TRUE(WaitForScreenImage(display, windowed, SCREEN_AFTER_NEXT, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

// The screen's mode once it is width x height, or what it still is after a
// generous bound: Wine changes the mode on its own time after the new
// window is there (once seen late on a loaded two-core machine).
static bool DisplayModeSettles(Display* display, int width, int height, int* shownWidth, int* shownHeight)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_WAIT_MS);
    bool read = GetDisplayMode(display, shownWidth, shownHeight);
    while (!(read && *shownWidth == width && *shownHeight == height) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        read = GetDisplayMode(display, shownWidth, shownHeight);
    }
    return read;
}

// Where the screen offers 800 x 600 besides its own 1024 x 768, as a
// monitor with several modes does, fullscreen is a change to that mode, and
// windowed again is the desktop's mode back. A borderless window or one
// that covers the desktop at its own mode would leave the mode alone.
TEST_P(ModeScenarioTest, F1OnALargerScreenChangesTheDisplayModeAndBackRestoresIt)
{
    ASSERT_TRUE(OpenDesktop(&program, GetParam(), "1024x768x24"));
    ASSERT_TRUE(AddDisplayMode(session.display, 800, 600));
    ASSERT_TRUE(Launch(&program));
    Window window = ReadyWindow(&program);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    EXPECT_TRUE(WindowIs(session.display, window, PROGRAM.windowedWidth, PROGRAM.windowedHeight));

    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    int width = 0;
    int height = 0;
    EXPECT_TRUE(DisplayModeSettles(session.display, 800, 600, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    int x = -1;
    int y = -1;
    EXPECT_TRUE(GetWindowGeometryOnScreen(session.display, fullscreen, &x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(WaitUntilDrawing(session.display, fullscreen, PICTURE_WAIT_MS));

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_TRUE(DisplayModeSettles(session.display, 1024, 768, &width, &height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(WindowIs(session.display, windowed, PROGRAM.windowedWidth, PROGRAM.windowedHeight));
    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

TEST_P(ModeScenarioTest, RefusedFullscreenModeAsksAndYesGoesOnWindowedAndNoEndsWithOne)
{
    ASSERT_TRUE(OpenDesktop(&program, GetParam(), "1024x768x24"));
    ASSERT_TRUE(KnowBox(&program, QUESTION_CAPTION, BOX_YES_NO | BOX_EXCLAMATION, QUESTION));
    ASSERT_TRUE(KnowBox(&program, "ERROR", BOX_OK | BOX_STOP, "Program Will Now Close."));
    ASSERT_TRUE(Launch(&program));
    Window window = ReadyWindow(&program);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // F1 is held until the question stands: the switch has begun.
    ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, QUESTION_CAPTION, WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    ExpectBox(QUESTION_CAPTION);
    // Return answers the default button, Yes.
    ASSERT_TRUE(AnswerMessageBox(session.display, QUESTION_CAPTION, XK_Return, WINDOW_WAIT_MS));
    Window windowed = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
    ASSERT_NE(windowed, 0u);
    ASSERT_TRUE(SettleNewWindow(&program, windowed));
    EXPECT_TRUE(WindowIs(session.display, windowed, PROGRAM.windowedWidth, PROGRAM.windowedHeight));
    EXPECT_FALSE(HasNetWmState(session.display, windowed, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(IsFramed(session.display, windowed), GetParam() == Desktop::Openbox);
    // The F1 key-down also asked for the other image.
    EXPECT_TRUE(WaitForScreenImage(session.display, windowed, NEXT_SCREEN, PICTURE_WAIT_MS));

    ASSERT_TRUE(PressKeyOn(session.display, windowed, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, QUESTION_CAPTION, WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    ASSERT_TRUE(AnswerMessageBox(session.display, QUESTION_CAPTION, PROGRAM.noKey, WINDOW_WAIT_MS));
    ExpectBox("ERROR");
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

TEST_P(ModeScenarioTest, MissingBitmapIsToldWithTheWindowGoneAndEndsWithOne)
{
    ASSERT_TRUE(OpenDesktop(&program, GetParam(), "1024x768x24", false));
    ASSERT_TRUE(KnowBox(&program, "ERROR", BOX_OK | BOX_EXCLAMATION, "Initialization Failed."));
    ASSERT_TRUE(Launch(&program));
    ExpectBox("ERROR");
    // The clean-up came before the message, and the bitmap loader said nothing.
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, WINDOW_TITLE, 5000));
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    EXPECT_FALSE(WaitForProgramExit(&session.run, 0));
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
    // The box names no file: standard error says which, where, and where
    // sample data is, once.
    std::string line = std::string("orvessa: ") + CUBE_BITMAP_PATH + ": missing in " +
                       ProgramPathOf(session.folder) +
                       " (orvessa reads its data relative to the folder it starts in); sample data: " +
                       SampleHintOfProgram() + "\n";
    std::string output = OutputLines(session.run);
    EXPECT_EQ(Occurrences(output, line), 1) << output;
}

// Key events that do not pair as a keyboard's do: a press sent to the window
// with no release (automation and remote-control tools send these with
// XSendEvent), a release with no press, and a real press held until well
// after the new window stands. Each gives at most one switch, and the window
// it leaves stays.
struct UnpairedKey {
    const char* name;
    bool sentPress;
    bool sentRelease;
    bool heldPress;
    bool switches;
};

const UnpairedKey UNPAIRED_KEYS[] = {
    {"a sent press with no release", true, false, false, true},
    {"a sent release with no press", false, true, false, false},
    {"a sent press, then its release", true, true, false, true},
    {"a real press held across the re-creation", false, false, true, true},
};

// Several switches' time, had the one key looped.
const int STILL_FOR_MS = 3000;

TEST_P(ModeScenarioTest, AnUnpairedF1GivesAtMostOneSwitch)
{
    ASSERT_TRUE(OpenDesktop(&program, GetParam(), "800x600x16"));
    for (const UnpairedKey& key : UNPAIRED_KEYS) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(Launch(&program));
        Window window = ReadyWindow(&program);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
        ASSERT_TRUE(FocusWindow(session.display, window));
        if (key.sentPress) {
            ASSERT_TRUE(SendKeyEvent(session.display, window, XK_F1, true));
        }
        if (key.sentRelease) {
            ASSERT_TRUE(SendKeyEvent(session.display, window, XK_F1, false));
        }
        if (key.heldPress) {
            ASSERT_TRUE(PressKey(session.display, XK_F1));
        }
        Window shown = window;
        if (key.switches) {
            shown = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
            ASSERT_NE(shown, 0u) << "the key was lost";
            ASSERT_TRUE(SettleNewWindow(&program, shown));
        }
        EXPECT_EQ(WaitForNewWindow(session.display, WINDOW_TITLE, shown, STILL_FOR_MS), 0u)
            << "the key switched again";
        if (key.heldPress) {
            ASSERT_TRUE(ReleaseKey(session.display, XK_F1));
        }
        ASSERT_EQ(EndWithEscape(&session, FindWindowByTitle(session.display, WINDOW_TITLE, 0)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ModeScenarioTest,
                         ::testing::ValuesIn(DesktopsOf({Desktop::BareServer, Desktop::Openbox})),
                         RowName);

// Arguments the program does not take: one line names them, in quotes and
// with a control character made harmless, and it runs as without them.
using IgnoredArgumentsScenarioTest = ScenarioTest;

TEST_P(IgnoredArgumentsScenarioTest, OneLineNamesThemAndItRunsAsWithout)
{
    ASSERT_TRUE(OpenDesktop(&program, GetParam(), "800x600x24"));
    ASSERT_TRUE(Launch(&program, {"--fullscreen", "two words\tand a tab"}));
    Window window = ReadyWindow(&program);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    EXPECT_EQ(EndWithEscape(&session, window), 0);
    std::string output = OutputLines(session.run);
    EXPECT_EQ(Occurrences(output, "orvessa: ignoring the arguments '--fullscreen' 'two words?and a tab' "
                                  "(orvessa takes none; orvessa --help tells more)\n"),
              1)
        << output;
    EXPECT_EQ(Occurrences(output, "orvessa: "), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(Desktops, IgnoredArgumentsScenarioTest,
                         ::testing::ValuesIn(DesktopsOf({Desktop::BareServer})), RowName);

// The broken cube bitmaps, on a bare server: the program runs on those it
// can read, and otherwise shows the loader's box (if the loader has a word
// for it), then "Initialization Failed.", and ends with 1.
struct BadBitmapTest : ::testing::TestWithParam<BadBitmapCase> {
    DrivenProgram program = {};
    ProgramSession& session = program.session;

    void TearDown() override
    {
        if (HasFailure() && !session.run.logPath.empty()) {
            printf("program output:\n%s\n", ReadProgramLog(session.run).c_str());
        }
        CloseDesktop(&program);
    }
};

TEST_P(BadBitmapTest, RunsOrTellsInItsBoxesAndEndsWithOne)
{
    const BadBitmapCase& badFile = GetParam();
    ASSERT_TRUE(OpenDesktop(&program, Desktop::BareServer, "1024x768x24"));
    ASSERT_TRUE(PlaceBadBitmap(badFile, session.folder + "/" + SampleBitmapFile()));
    if (!badFile.runs) {
        if (badFile.boxText) {
            ASSERT_TRUE(KnowBox(&program, "Error", BOX_OK, badFile.boxText));
        }
        ASSERT_TRUE(KnowBox(&program, "ERROR", BOX_OK | BOX_EXCLAMATION, "Initialization Failed."));
    }
    ASSERT_TRUE(Launch(&program));

    if (badFile.runs) {
        Window window = ReadyWindow(&program);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(WaitForScreenImage(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
        EXPECT_EQ(EndWithEscape(&session, window), 0);
        return;
    }
    // First the loader's own box, alone; the program waits on it.
    std::string why;
    if (badFile.boxText) {
        EXPECT_TRUE(BoxShowsKnownText(&program, "Error", &why)) << why;
        EXPECT_EQ(FindWindowByTitle(session.display, "ERROR", 0), 0u);
        EXPECT_FALSE(WaitForProgramExit(&session.run, 0));
        ASSERT_TRUE(AnswerMessageBox(session.display, "Error", XK_Return, WINDOW_WAIT_MS));
    }
    // Then the opening's failure, after which it ends with 1.
    EXPECT_TRUE(BoxShowsKnownText(&program, "ERROR", &why)) << why;
    EXPECT_EQ(FindWindowByTitle(session.display, WINDOW_TITLE, 0), 0u);
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BadBitmapTest,
                         ::testing::ValuesIn(BAD_BITMAP_CASES, BAD_BITMAP_CASES + BAD_BITMAP_CASE_COUNT),
                         [](const ::testing::TestParamInfo<BadBitmapCase>& info) {
                             return std::string(info.param.name);
                         });

// A display number no X server listens on.
std::string DeadDisplay()
{
    int number = 4000;
    std::error_code ignored;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number), ignored) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", ignored)) {
        number += 1;
    }
    return ":" + std::to_string(number);
}

// With no X server to talk to, the first step that needs one fails: its
// message goes to standard error, since no box can be shown, and it ends at once.
TEST(NoDisplayTest, TellsTheFailingStepOnStandardErrorAndEndsWithOne)
{
    std::string folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, true);
    ASSERT_FALSE(folder.empty());
    ProgramRun run = {};
    auto start = std::chrono::steady_clock::now();
    std::string display = DeadDisplay();
    ASSERT_TRUE(LaunchWithoutDisplay(folder, display, &run));
    // Bounded generously only to prove it does not hang; the time is reported.
    bool ended = WaitForProgramExit(&run, EXIT_WAIT_MS);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ended) {
        KillProgram(&run);
    }
    std::string output = ReadProgramLog(run);
    RemoveFolder(folder);
    ASSERT_TRUE(ended);
    printf("ended after %.3f s\n", seconds);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(output.find("ERROR: Window Creation Error."), std::string::npos) << output;
    // The Linux backend also says it in the user's words (Wine has its own).
    if (std::string(PROGRAM.name) != "Wine") {
        EXPECT_NE(output.find("orvessa: the X display " + display + " could not be reached"), std::string::npos)
            << output;
    }
}

// --help and --version answer on standard output and end with 0 before the
// program needs a display (there is none here) or its data (the folder is
// empty); the first of them counts, and the other arguments go unmentioned.
TEST(CommandLineTest, HelpAndVersionAnswerWithoutDisplayOrDataAndEndWithZero)
{
    const std::string version = std::string("orvessa ") + ORVESSA_VERSION + "\n";
    struct Row {
        std::vector<std::string> arguments;
        std::vector<std::string> shown;
    } rows[] = {
        {{"--version"}, {version}},
        {{"stray", "--version", "--help"}, {version}},
        {{"--help"},
         {"usage: orvessa [--help | --version]\n", "  F1        switch between the window and fullscreen",
          "  Escape    end the program", "relative to the folder it is started in",
          "Sample data: " + SampleHintOfProgram() + ".\n", "Exit status: 0 ", "Initialization Failed."}},
        {{"-h"}, {"usage: orvessa [--help | --version]\n"}},
    };
    std::vector<Row> table(std::begin(rows), std::end(rows));
    // Windows' own commands answer "/?"; on Linux it is a path, ignored.
    if (std::string(PROGRAM.name) == "Wine") {
        table.push_back({{"/?"}, {"usage: orvessa [--help | --version]\n"}});
    }
    for (const Row& row : table) {
        SCOPED_TRACE(row.arguments[0] + (row.arguments.size() > 1 ? " ..." : ""));
        std::string folder = MakeTemporaryFolder("empty");
        ASSERT_FALSE(folder.empty());
        ProgramRun run = {};
        ASSERT_TRUE(LaunchWithoutDisplay(folder, DeadDisplay(), &run, row.arguments));
        bool ended = WaitForProgramExit(&run, EXIT_WAIT_MS);
        if (!ended) {
            KillProgram(&run);
        }
        std::string output = OutputLines(run);
        RemoveFolder(folder);
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.exitStatus, 0) << output;
        for (const std::string& text : row.shown) {
            EXPECT_EQ(Occurrences(output, text), 1) << text << " in:\n" << output;
        }
        EXPECT_EQ(output.find("orvessa: "), std::string::npos) << output;
    }
}

#ifdef ORVESSA_BINARY
// The sample-data hint of a program installed under a prefix whose name a
// shell must be given quoted (a space and a quote): its cd command, run by
// a shell, enters the installed data folder. The Linux program's own file
// and a POSIX shell's command, so not in the Wine build of this table.
TEST(CommandLineTest, TheSampleHintsCommandWorksUnderAnyInstallPrefix)
{
    std::string folder = MakeTemporaryFolder("prefix");
    ASSERT_FALSE(folder.empty());
    std::filesystem::path prefix = std::filesystem::path(folder) / "it's a prefix";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "orvessa");
    std::filesystem::copy_file(ORVESSA_BINARY, prefix / "bin" / "orvessa");
    std::filesystem::copy(std::filesystem::path(ORVESSA_SAMPLE_DIR) / "data", prefix / "share" / "orvessa" / "data");
    ProgramRun help = {};
    ASSERT_TRUE(StartProgram({(prefix / "bin" / "orvessa").string(), "--help"}, folder, {}, folder + "/help.log", &help));
    ASSERT_TRUE(WaitForProgramExit(&help, EXIT_WAIT_MS));
    std::string text = ReadProgramLog(help);
    size_t start = text.find("Sample data: ");
    size_t end = text.find(" && ", start);
    ASSERT_NE(end, std::string::npos) << text;
    std::string enter = text.substr(start + 13, end - start - 13);
    ProgramRun shell = {};
    ASSERT_TRUE(StartProgram({"/bin/sh", "-c", enter + " && pwd -P"}, folder, {}, folder + "/shell.log", &shell));
    ASSERT_TRUE(WaitForProgramExit(&shell, EXIT_WAIT_MS));
    EXPECT_EQ(ReadProgramLog(shell),
              std::filesystem::canonical(prefix / "share" / "orvessa").string() + "\n")
        << enter;
    RemoveFolder(folder);
}
#endif

}  // namespace
