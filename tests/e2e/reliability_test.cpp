// The real program against what a user's machine may do to it: data files
// that are not regular files, the display going away, a tiny bitmap that
// claims gigabytes, and Ctrl+C or SIGTERM while a message box waits. Each
// ends as the program tells, in bounded time; the times are printed.
// One file for the whole table, so that it reads as one table; hence its length.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/program/fixture_screens.h"
#include "tests/support/program/program_session.h"
#include "tests/support/program/reference_box.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/program/screen_pictures.h"

namespace {

// Generous, to prove only that nothing hangs, even in a sanitizer build on
// a loaded machine; the times themselves are printed.
constexpr int END_BOUND_MS = 10000;

typedef std::chrono::steady_clock Clock;

// Waits up to END_BOUND_MS for the program to end: its status (-2 when it
// did not end), and the seconds since start in *seconds.
int StatusWithin(ProgramSession* session, Clock::time_point start, double* seconds)
{
    bool ended = WaitForProgramExit(&session->run, END_BOUND_MS);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ended ? session->run.exitStatus : -2;
}

// The special file put where a data file was.
enum class Kind {
    Fifo,         // nobody ever writes it: a blocking open never returns
    CharDevice,   // a link to a device that never ends
    Socket,       // a listening Unix socket
};

// What the program must show or say with the special file in place.
enum class Outcome {
    ZeroColour,       // screen 0 with no index bytes: colour-map entry 0 only
    LaterZeroColour,  // screen 1, after a key, in its colour-map entry 0 only
    Black,            // screen 0 with no colour map
    InitFailed,       // the loader's "Failed to open DIB file", "Initialization Failed.", 1
};

struct SpecialFileCase {
    const char* name;
    std::string file;    // relative to the sample folder
    Kind kind;
    const char* device;  // for CharDevice
    Outcome outcome;
};

const SpecialFileCase SPECIAL_FILE_CASES[] = {
    {"ScreenIndexIsAFifo", IndexFileOf(0), Kind::Fifo, nullptr, Outcome::ZeroColour},
    {"LaterScreenIndexIsAFifo", IndexFileOf(1), Kind::Fifo, nullptr, Outcome::LaterZeroColour},
    {"ColourMapIsAFifo", ColourMapFileOf(0), Kind::Fifo, nullptr, Outcome::Black},
    // Random bytes would show as random colours if they were read.
    {"ScreenIndexIsACharDevice", IndexFileOf(0), Kind::CharDevice, "/dev/urandom", Outcome::ZeroColour},
    {"ColourMapIsASocket", ColourMapFileOf(0), Kind::Socket, nullptr, Outcome::Black},
    {"BitmapIsAFifo", SampleBitmapFile(), Kind::Fifo, nullptr, Outcome::InitFailed},
    {"BitmapIsACharDevice", SampleBitmapFile(), Kind::CharDevice, "/dev/zero", Outcome::InitFailed},
    {"BitmapIsASocket", SampleBitmapFile(), Kind::Socket, nullptr, Outcome::InitFailed},
};

void PrintTo(const SpecialFileCase& special, std::ostream* out)
{
    *out << special.name;
}

// Puts the special file at path; a socket's descriptor goes to *socketFd,
// for the test to hold while the program runs.
bool MakeSpecialFile(const std::string& path, const SpecialFileCase& special, int* socketFd)
{
    if (unlink(path.c_str()) != 0) {
        return false;
    }
    switch (special.kind) {
    case Kind::Fifo:
        return mkfifo(path.c_str(), 0644) == 0;
    case Kind::CharDevice:
        return symlink(special.device, path.c_str()) == 0;
    case Kind::Socket: {
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
        path.copy(address.sun_path, path.size());
        *socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        return *socketFd >= 0 &&
               bind(*socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(*socketFd, 1) == 0;
    }
    }
    return false;
}

// Rows of pixels, not a stray edge, as in the bad-file table.
const int PRESENT = 3000;
const int ABSENT = 100;

struct SpecialFileTest : ProgramSessionTest, ::testing::WithParamInterface<SpecialFileCase> {
    int socketFd = -1;

    void TearDown() override
    {
        if (socketFd >= 0) {
            close(socketFd);
        }
        ProgramSessionTest::TearDown();
    }
};

TEST_P(SpecialFileTest, CountsAsAFileThatCannotBeOpenedAndNeverHolds)
{
    const SpecialFileCase& special = GetParam();
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(WriteFixturePair(session.folder, 0));
    ASSERT_TRUE(WriteFixturePair(session.folder, 1));
    ASSERT_TRUE(MakeSpecialFile(session.folder + "/" + special.file, special, &socketFd));
    ASSERT_TRUE(LaunchProgram(&session));

    double seconds = 0;
    if (special.outcome == Outcome::InitFailed) {
        // There, unlike a missing bitmap, but nothing can be read from it:
        // the loader's box for a file it cannot open, then the opening's.
        std::string why;
        EXPECT_TRUE(SettledBoxShowsText(session.display, "Error",
                                        "Failed to open DIB file Data/vrq.bmp.\n", WINDOW_WAIT_MS,
                                        &why))
            << why;
        ASSERT_TRUE(AnswerMessageBox(session.display, "Error", XK_Return, WINDOW_WAIT_MS));
        ASSERT_NE(FindWindowByTitle(session.display, "ERROR", WINDOW_WAIT_MS), 0u);
        Clock::time_point answered = Clock::now();
        ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
        EXPECT_EQ(StatusWithin(&session, answered, &seconds), 1);
        printf("%s: ended with %d %.3f s after the box's answer\n", special.name,
               session.run.exitStatus, seconds);
        return;
    }

    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    std::string counts;
    const Colour white = {{255, 255, 255}};
    PictureExpectation expected;
    if (special.outcome == Outcome::LaterZeroColour) {
        PictureExpectation first = {
            {FIXTURE_TOP[0], FIXTURE_BOTTOM[0]}, {FIXTURE_ZERO[0]}, PRESENT, ABSENT, false};
        ASSERT_TRUE(WaitForPicture(session.display, window, first, PICTURE_WAIT_MS, &counts))
            << counts;
        ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
        expected = {{FIXTURE_ZERO[1]},
                    {FIXTURE_TOP[1], FIXTURE_BOTTOM[1], FIXTURE_TOP[0], FIXTURE_BOTTOM[0]},
                    PRESENT, ABSENT, false};
    } else if (special.outcome == Outcome::ZeroColour) {
        expected = {{FIXTURE_ZERO[0]}, {FIXTURE_TOP[0], FIXTURE_BOTTOM[0]}, PRESENT, ABSENT, false};
    } else {
        expected = {{}, {FIXTURE_TOP[0], FIXTURE_BOTTOM[0], FIXTURE_ZERO[0], white}, PRESENT, ABSENT,
                    true};
    }
    EXPECT_TRUE(WaitForPicture(session.display, window, expected, PICTURE_WAIT_MS, &counts))
        << counts;

    Clock::time_point pressed = Clock::now();
    ASSERT_TRUE(PressKeyOn(session.display, window, XK_Escape));
    EXPECT_EQ(StatusWithin(&session, pressed, &seconds), 0);
    ReleaseKey(session.display, XK_Escape);
    printf("%s: ended with %d %.3f s after Escape\n", special.name, session.run.exitStatus,
           seconds);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFileTest, ::testing::ValuesIn(SPECIAL_FILE_CASES),
                         [](const ::testing::TestParamInfo<SpecialFileCase>& info) {
                             return std::string(info.param.name);
                         });

// What the loader is doing when the program is ended or loses its display.
enum class LoaderState {
    Pausing,                         // the first screen shown, between requests
    WaitingForUploadWhileMinimised,  // a decoded screen nobody draws
    Held,  // stopped where it is, as one stuck in a system call: it never returns
};

const char* const LOADER_STATE_NAMES[] = {"Pausing", "WaitingForAnUploadMinimised", "Held"};

// Brings the loader of the running program, its window given, into the state.
void BringLoaderTo(ProgramSession* session, Window window, LoaderState state)
{
    ASSERT_TRUE(WaitForScreenImage(session->display, window, 0, PICTURE_WAIT_MS));
    if (state == LoaderState::WaitingForUploadWhileMinimised) {
        ASSERT_TRUE(MarkMinimised(session->display, window, true));
        ASSERT_TRUE(WaitUntilStill(session->display, window, PICTURE_WAIT_MS));
        // The key asks for the other screen: decoded at once, then held
        // until a frame uploads it, which no minimised window draws.
        ASSERT_TRUE(TapKeyOn(session->display, window, XK_space));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_FALSE(WaitForProgramExit(&session->run, 0));
    } else if (state == LoaderState::Held) {
        // The loader is the thread started last, after the window opened.
        ASSERT_TRUE(HoldNewestThread(&session->run));
        // It is the loader that is held: the window still draws, but a key
        // asks for the other screen in vain for more than two of its pauses.
        ASSERT_TRUE(TapKeyOn(session->display, window, XK_space));
        EXPECT_FALSE(WaitForScreenImage(session->display, window, 1, 2500));
        EXPECT_TRUE(WaitUntilDrawing(session->display, window, PICTURE_WAIT_MS));
    }
}

// How the program is asked to end.
enum class Ending {
    Escape,
    CloseRequest,  // the window manager's close: WM_DELETE_WINDOW
};

struct EndingCase {
    const char* name;
    Ending ending;
    LoaderState state;
};

const EndingCase ENDING_CASES[] = {
    {"EscapeWhileTheLoaderPauses", Ending::Escape, LoaderState::Pausing},
    {"CloseWhileTheLoaderPauses", Ending::CloseRequest, LoaderState::Pausing},
    {"EscapeWhileTheLoaderWaitsForAnUploadMinimised", Ending::Escape,
     LoaderState::WaitingForUploadWhileMinimised},
    {"CloseWhileTheLoaderWaitsForAnUploadMinimised", Ending::CloseRequest,
     LoaderState::WaitingForUploadWhileMinimised},
    {"EscapeWhileTheLoaderIsHeld", Ending::Escape, LoaderState::Held},
    {"CloseWhileTheLoaderIsHeld", Ending::CloseRequest, LoaderState::Held},
};

void PrintTo(const EndingCase& ending, std::ostream* out)
{
    *out << ending.name;
}

struct EndingTest : ProgramSessionTest, ::testing::WithParamInterface<EndingCase> {};

// Whatever the loader does, Escape and a close end the program with 0, its
// window gone; a loader that never returns is not waited for.
TEST_P(EndingTest, EndsWithZeroWhateverTheLoaderDoes)
{
    const EndingCase& ending = GetParam();
    ASSERT_TRUE(OpenSession("800x600x24", &session));
    ASSERT_TRUE(LaunchProgram(&session));
    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    BringLoaderTo(&session, window, ending.state);
    ASSERT_FALSE(HasFatalFailure());

    Clock::time_point asked = Clock::now();
    double seconds = 0;
    if (ending.ending == Ending::Escape) {
        ASSERT_TRUE(PressKeyOn(session.display, window, XK_Escape));
        EXPECT_EQ(StatusWithin(&session, asked, &seconds), 0);
        ReleaseKey(session.display, XK_Escape);
    } else {
        ASSERT_TRUE(SendCloseRequest(session.display, window));
        EXPECT_EQ(StatusWithin(&session, asked, &seconds), 0);
    }
    printf("%s: ended with %d %.3f s after the %s\n", ending.name, session.run.exitStatus,
           seconds, ending.ending == Ending::Escape ? "Escape press" : "close request");
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, WINDOW_TITLE, WINDOW_WAIT_MS));
}

INSTANTIATE_TEST_SUITE_P(States, EndingTest, ::testing::ValuesIn(ENDING_CASES),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

struct LostDisplayTest : ProgramSessionTest, ::testing::WithParamInterface<LoaderState> {};

const char* const LOST_DISPLAY_LINE = "orvessa: lost the connection to the display\n";

// Whether the running process ignores SIGPIPE (its SigIgn mask in /proc).
// Xlib writes to the server's socket with plain writes, so where the first
// call after the server's end is a write, a SIGPIPE left at its default
// would end the program silently before it could say why; which call comes
// first is a matter of timing, so the test asks for the disposition.
bool IgnoresBrokenPipes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGPIPE - 1)) & 1;
        }
    }
    return false;
}

// The X server ended under the running program: one line, status 1, no
// abort (which a signal's status of -1 would show).
TEST_P(LostDisplayTest, SaysSoAndEndsWithOne)
{
    LoaderState state = GetParam();
    ASSERT_TRUE(OpenSession("800x600x24", &session));
    ASSERT_TRUE(LaunchProgram(&session));
    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    BringLoaderTo(&session, window, state);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(IgnoresBrokenPipes(session.run.pid));

    // The test's own connection goes first, or it would be lost too.
    XCloseDisplay(session.display);
    session.display = nullptr;
    Clock::time_point stopped = Clock::now();
    StopXvfb(&session.server);
    double seconds = 0;
    EXPECT_EQ(StatusWithin(&session, stopped, &seconds), 1);
    printf("While%s: ended with %d %.3f s after the X server ended\n",
           LOADER_STATE_NAMES[int(state)], session.run.exitStatus, seconds);
    std::string output = ReadProgramLog(session.run);
    size_t said = output.find(LOST_DISPLAY_LINE);
    EXPECT_NE(said, std::string::npos) << output;
    EXPECT_EQ(output.find(LOST_DISPLAY_LINE, said + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("terminate"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(States, LostDisplayTest,
                         ::testing::Values(LoaderState::Pausing,
                                           LoaderState::WaitingForUploadWhileMinimised,
                                           LoaderState::Held),
                         [](const ::testing::TestParamInfo<LoaderState>& info) {
                             return std::string("While") + LOADER_STATE_NAMES[int(info.param)];
                         });

// 1,080 bytes of 8-bit RLE that claim 16,384 x 16,384 pixels: a 256-colour
// palette and an end-of-picture code.
std::vector<unsigned char> BitmapBomb()
{
    BitmapFileParts parts = {40, 16384, 16384, 8, 1, {0, 0, 0, 0}, 0,
                             std::vector<unsigned char>(256 * 3, 128), {0, 1}};
    return MakeBitmapFile(parts);
}

struct BitmapBombTest : ProgramSessionTest {};

// Refused by its headers before a byte is allocated for its pixels: the
// loader's box, "Initialization Failed.", 1, and no more memory at its peak
// than a normal start takes, give or take 16 MiB.
TEST_F(BitmapBombTest, IsRefusedWithinTheMemoryOfANormalStart)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(LaunchProgram(&session));
    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreenImage(session.display, window, 0, PICTURE_WAIT_MS));
    ASSERT_EQ(EndWithEscape(&session, window), 0);
    long normalKb = session.run.peakResidentKb;
    ASSERT_GT(normalKb, 0);

    std::vector<unsigned char> bomb = BitmapBomb();
    ASSERT_EQ(bomb.size(), 1080u);
    ASSERT_TRUE(WriteBytes(session.folder + "/" + SampleBitmapFile(), bomb));
    ASSERT_TRUE(LaunchProgram(&session));
    std::string why;
    EXPECT_TRUE(SettledBoxShowsText(session.display, "Error", "Unknown DIB file format.",
                                    WINDOW_WAIT_MS, &why))
        << why;
    ASSERT_TRUE(AnswerMessageBox(session.display, "Error", XK_Return, WINDOW_WAIT_MS));
    ASSERT_NE(FindWindowByTitle(session.display, "ERROR", WINDOW_WAIT_MS), 0u);
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
    long bombKb = session.run.peakResidentKb;
    printf("peak resident memory: normal start %.1f MiB, bomb bitmap %.1f MiB\n",
           normalKb / 1024.0, bombKb / 1024.0);
    EXPECT_LE(bombKb, normalKb + 16 * 1024);
}

// The box a signal comes during.
enum class Box {
    InitFailed,          // no cube bitmap: "Initialization Failed." at start-up
    FullscreenQuestion,  // F1 on a screen without the mode: windowed instead?
};

struct SignalCase {
    const char* name;
    Box box;
    int signal;
};

const SignalCase SIGNAL_CASES[] = {
    {"InterruptDuringInitializationFailed", Box::InitFailed, SIGINT},
    {"TerminateDuringInitializationFailed", Box::InitFailed, SIGTERM},
    {"InterruptDuringTheFullscreenQuestion", Box::FullscreenQuestion, SIGINT},
    {"TerminateDuringTheFullscreenQuestion", Box::FullscreenQuestion, SIGTERM},
};

void PrintTo(const SignalCase& signalled, std::ostream* out)
{
    *out << signalled.name;
}

struct SignalDuringBoxTest : ProgramSessionTest, ::testing::WithParamInterface<SignalCase> {};

// The signal closes the box as its close button does, and the program ends
// as after that answer: "Initialization Failed." ends with 1; the question
// answered No says "Program Will Now Close." on standard error without
// waiting on a box, and ends with 1.
TEST_P(SignalDuringBoxTest, ClosesTheBoxAndEndsAsAfterItsCloseAnswer)
{
    const SignalCase& signalled = GetParam();
    bool question = signalled.box == Box::FullscreenQuestion;
    ASSERT_TRUE(OpenSession("1024x768x24", &session, question));
    ASSERT_TRUE(LaunchProgram(&session));
    const char* caption = question ? "Quirn GL" : "ERROR";
    if (question) {
        Window window = WaitForProgramWindow(&session);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
        ASSERT_NE(FindWindowByTitle(session.display, caption, WINDOW_WAIT_MS), 0u);
        ReleaseKey(session.display, XK_F1);
    } else {
        ASSERT_NE(FindWindowByTitle(session.display, caption, WINDOW_WAIT_MS), 0u);
    }

    Clock::time_point sent = Clock::now();
    ASSERT_TRUE(SignalProgram(session.run, signalled.signal));
    double seconds = 0;
    EXPECT_EQ(StatusWithin(&session, sent, &seconds), 1);
    printf("%s: ended with %d %.3f s after the signal\n", signalled.name, session.run.exitStatus,
           seconds);
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, caption, WINDOW_WAIT_MS));
    if (question) {
        std::string output = ReadProgramLog(session.run);
        EXPECT_NE(output.find("ERROR: Program Will Now Close."), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalDuringBoxTest, ::testing::ValuesIn(SIGNAL_CASES),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
