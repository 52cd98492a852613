// The cross-built orvessa.exe under Wine in a private Xvfb, used as the
// Linux end-to-end tests use the Linux program: keys, the close button, F1,
// the refused mode's question, a missing bitmap and the broken bitmaps, with
// what it shows read back from the X server and its boxes compared with
// boxes of the program's kind drawn under Wine from the test.
// One file, longer than most, because every case shares the one Wine prefix
// and the helpers that start the exe under it and end it.
#include "tests/support/program_session.h"

#include <X11/keysym.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "layout/names.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/wine.h"
#include "harness/x11_windows.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/fixture_files.h"
#include "tests/support/reference_box.h"
#include "tests/support/sample_folder.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_folder.h"

namespace {

const int RESIDENZ = 0;
const int TAVERNE = 1;

// Win32's message box flags, as the program passes them.
const unsigned BOX_OK = 0x0;
const unsigned BOX_EXCLAMATION = 0x30;

// With Managed=N Wine draws the frames itself: a captioned window's frame is
// 23 rows on top (the title bar inside it).
const int WINE_TITLE_BAR_ROWS = 23;

// How long Wine takes at most to give a new window the X focus itself, and
// to activate a window after it got the focus (up to ~275 ms measured).
const int WINE_FOCUS_WAIT_MS = 3000;
const int WINE_ACTIVATION_MS = 500;

// A prefix no other test process holds, held until this process ends: one
// of the copies listed in ORVESSA_WINE_PREFIXES (scripts/test-windows makes
// them), else the cross build's own. Waits for one to be free.
const std::string& WinePrefix()
{
    static const std::string held = HoldFreeWinePrefix(
        WinePrefixList(getenv("ORVESSA_WINE_PREFIXES"), ORVESSA_WINE_PREFIX), 10 * 60 * 1000);
    return held;
}

WineSetup WineOn(const std::string& display)
{
    WineSetup setup;
    setup.prefix = WinePrefix();
    setup.display = display;
    return setup;
}

struct WineProgramTest : ProgramSessionTest {
    // An Xvfb of the screen and a sample folder, with no Wine server left
    // running: a server keeps the display it started on, so every test's
    // programs start a server of their own on the test's display.
    bool Open(const char* screen, bool withBitmap = true)
    {
        return !WinePrefix().empty() && OpenSession(screen, &session, withBitmap) &&
               EndWineServer();
    }

    // Ends the prefix's server and everything it runs, and waits until it is gone.
    bool EndWineServer()
    {
        return ::EndWineServer(WineOn(session.server.name));
    }

    // The exe as a user starts it: no arguments, in its data folder.
    bool Launch()
    {
        return StartWineProgram(WineOn(session.server.name), {ORVESSA_WINDOWS_EXE}, session.folder,
                                session.folder + "/orvessa.log", &session.run);
    }

    // The exe started on an Xvfb of the screen with the sample data: its
    // window once it draws and has the keyboard, or 0.
    Window Start(const char* screen)
    {
        return Open(screen) && Launch() ? ReadyWindow() : 0;
    }

    // The program's window once it draws and has the keyboard; 0 if not.
    Window ReadyWindow()
    {
        Window window = WaitForProgramWindow(&session);
        return window && WaitForFocus(window) ? window : 0;
    }

    // Keys pressed before Wine activates a new window are dropped, and Wine
    // gives its window the X focus itself once it has: wait for that. Now
    // and then (seen once, on a loaded machine, right after a message box
    // closed) that hand-over does not come; a user would click the window,
    // and the test gives it the focus as a window manager would, then waits
    // as long as Wine's activation takes after it.
    bool WaitForFocus(Window window)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto handOver = start + std::chrono::milliseconds(WINE_FOCUS_WAIT_MS);
        const auto deadline = start + std::chrono::milliseconds(WINDOW_WAIT_MS);
        bool focusGiven = false;
        while (std::chrono::steady_clock::now() < deadline) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(session.display, &focus, &revert);
            if (focus == window) {
                if (focusGiven) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(WINE_ACTIVATION_MS));
                }
                return true;
            }
            if (!focusGiven && std::chrono::steady_clock::now() >= handOver) {
                focusGiven = FocusWindow(session.display, window);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Holds F1 on the window until the window that replaces it appears; that
    // one once it draws and has the keyboard, or 0.
    Window SwitchWithF1(Window window)
    {
        if (!PressKeyOn(session.display, window, XK_F1)) {
            return 0;
        }
        Window replacement = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
        ReleaseKey(session.display, XK_F1);
        if (!replacement || !SettleWindow(&session, replacement) || !WaitForFocus(replacement)) {
            return 0;
        }
        return replacement;
    }

    // Captures the box captioned caption once it has finished drawing, below
    // its title bar: Wine draws that bar in the colours of the box's
    // activation, which comes at its own time; the caption is the window's
    // name, found by title.
    bool CaptureBoxBody(const char* caption, CapturedImage* image)
    {
        if (!CaptureSettledWindow(session.display, caption, image, WINDOW_WAIT_MS) ||
            image->height <= WINE_TITLE_BAR_ROWS) {
            return false;
        }
        image->rgb.erase(image->rgb.begin(),
                         image->rgb.begin() + size_t(image->width) * 3 * WINE_TITLE_BAR_ROWS);
        image->height -= WINE_TITLE_BAR_ROWS;
        return true;
    }

    // A box of the program's kind, shown under Wine by the reference box
    // program on the test's display, captured and answered.
    bool CaptureWineReferenceBox(const char* caption, unsigned type, const std::string& text,
                                 CapturedImage* image)
    {
        std::string textFile = session.folder + "/reference-box.txt";
        if (!WriteBytes(textFile, std::vector<unsigned char>(text.begin(), text.end()))) {
            return false;
        }
        ProgramRun box = {};
        if (!StartWineProgram(WineOn(session.server.name),
                              {ORVESSA_WINDOWS_REFERENCE_BOX, caption, std::to_string(type), textFile},
                              session.folder, session.folder + "/reference-box.log", &box)) {
            return false;
        }
        bool captured = CaptureBoxBody(caption, image);
        bool answered = AnswerMessageBox(session.display, caption, XK_Return, WINDOW_WAIT_MS);
        bool ended = WaitForProgramExit(&box, EXIT_WAIT_MS);
        KillProgram(&box);
        return captured && answered && ended && box.exitStatus == 1;
    }

    // Waits for the program's box captioned caption and compares it with
    // the reference capture: equal captures, equal texts.
    void ExpectBox(const char* caption, const CapturedImage& reference, const char* what)
    {
        CapturedImage shown;
        ASSERT_TRUE(CaptureBoxBody(caption, &shown)) << what;
        EXPECT_FALSE(CapturesDiffer(shown, reference)) << "the box shows another text than " << what;
    }

    void TearDown() override
    {
        KillProgram(&session.run);
        EndWineServer();
        ProgramSessionTest::TearDown();
    }
};

TEST_F(WineProgramTest, ShowsResidenzThenEachKeyTheOtherScreenAndEscapeEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    ASSERT_TRUE(WaitForScreen(session.display, window, TAVERNE, PICTURE_WAIT_MS));
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_a));
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

TEST_F(WineProgramTest, ClosingTheWindowEndsWithZero)
{
    Window window = Start("800x600x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
    // Wine turns the close request into WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE.
    ASSERT_TRUE(SendCloseRequest(session.display, window));
    EXPECT_EQ(ProgramExitStatus(&session), 0);
}

TEST_F(WineProgramTest, F1SwitchesToFullscreenAndBackShowingThePicture)
{
    Window window = Start("800x600x16");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // The mode change succeeds; the WS_POPUP window covers the whole screen.
    Window fullscreen = SwitchWithF1(window);
    ASSERT_NE(fullscreen, 0u);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetWindowSize(session.display, fullscreen, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // The F1 key-down also asked for the other image.
    EXPECT_TRUE(WaitForScreen(session.display, fullscreen, TAVERNE, PICTURE_WAIT_MS));

    Window windowed = SwitchWithF1(fullscreen);
    ASSERT_NE(windowed, 0u);
    EXPECT_TRUE(WaitForScreen(session.display, windowed, RESIDENZ, PICTURE_WAIT_MS));

    EXPECT_EQ(EndWithEscape(&session, windowed), 0);
}

TEST_F(WineProgramTest, RefusedFullscreenModeAsksAndYesGoesOnWindowedAndNoEndsWithOne)
{
    Window window = Start("1024x768x24");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));

    // F1 is held until the question stands: the switch has begun.
    ASSERT_TRUE(PressKeyOn(session.display, window, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    // Return answers the default button, Yes.
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_Return, WINDOW_WAIT_MS));
    Window windowed = WaitForNewWindow(session.display, WINDOW_TITLE, window, WINDOW_WAIT_MS);
    ASSERT_NE(windowed, 0u);
    ASSERT_TRUE(SettleWindow(&session, windowed));
    ASSERT_TRUE(WaitForFocus(windowed));
    EXPECT_TRUE(WaitForScreen(session.display, windowed, TAVERNE, PICTURE_WAIT_MS));

    ASSERT_TRUE(PressKeyOn(session.display, windowed, XK_F1));
    ASSERT_NE(FindWindowByTitle(session.display, "Quirn GL", WINDOW_WAIT_MS), 0u);
    ReleaseKey(session.display, XK_F1);
    // A Win32 Yes/No box has no Escape answer; its No button's key is N.
    ASSERT_TRUE(AnswerMessageBox(session.display, "Quirn GL", XK_n, WINDOW_WAIT_MS));
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

TEST_F(WineProgramTest, MissingBitmapIsToldWithTheWindowGoneAndEndsWithOne)
{
    ASSERT_TRUE(Open("1024x768x24", false));
    CapturedImage initFailed;
    ASSERT_TRUE(CaptureWineReferenceBox("ERROR", BOX_OK | BOX_EXCLAMATION, "Initialization Failed.",
                                        &initFailed));
    ASSERT_TRUE(Launch());
    ExpectBox("ERROR", initFailed, "\"Initialization Failed.\"");
    // The clean-up came before the message, and the bitmap loader said nothing.
    EXPECT_TRUE(WaitForNoWindowTitled(session.display, WINDOW_TITLE, 5000));
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    EXPECT_FALSE(WaitForProgramExit(&session.run, 0));
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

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

// With no X server to talk to, Wine creates no window and shows no box: the
// first failing step's message goes to standard error, as on Linux, and the
// program ends with 1.
TEST(WineNoDisplayTest, TellsTheFailingStepOnStandardErrorAndEndsWithOne)
{
    ASSERT_FALSE(WinePrefix().empty());
    std::string folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, true);
    ASSERT_FALSE(folder.empty());
    std::string display = DeadDisplay();
    EndWineServer(WineOn(display));
    ProgramRun run = {};
    ASSERT_TRUE(StartWineProgram(WineOn(display), {ORVESSA_WINDOWS_EXE}, folder, folder + "/orvessa.log", &run));
    bool ended = WaitForProgramExit(&run, EXIT_WAIT_MS);
    if (!ended) {
        KillProgram(&run);
    }
    std::string output = ReadProgramLog(run);
    EndWineServer(WineOn(display));
    RemoveFolder(folder);
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(output.find("ERROR: Window Creation Error."), std::string::npos) << output;
}

// The broken cube bitmaps of the Linux table, with the same box texts.
struct BadBitmapCase {
    const char* name;
    std::vector<unsigned char> (*make)();
    bool isFolder;
    const char* boxText;  // the loader's text; none when it fails silently
    bool runs;            // a readable picture: the program starts
};

// A 24-bit BMP of mid-grey pixels with an info header of infoSize bytes and
// pixelBytes bytes of pixel data (the full padded rows when negative), as
// the Linux table makes its broken bitmaps.
std::vector<unsigned char> GreyBitmapFile(int width, int height, uint32_t infoSize, long pixelBytes)
{
    if (pixelBytes < 0) {
        pixelBytes = RowBytes24(width) * (height < 0 ? -long(height) : long(height));
    }
    BitmapFileParts parts = {infoSize, width, height, 24, 0, {0, 0, 0, 0}, 0, {},
                             std::vector<unsigned char>(size_t(pixelBytes), 128)};
    return MakeBitmapFile(parts);
}

std::vector<unsigned char> EmptyFile() { return {}; }
std::vector<unsigned char> HeaderCut()
{
    std::vector<unsigned char> bytes = GreyBitmapFile(4, 4, 40, -1);
    bytes.resize(30);
    return bytes;
}
std::vector<unsigned char> PixelsCut() { return GreyBitmapFile(64, 64, 40, 64 * 64 * 3 / 2); }
std::vector<unsigned char> InfoSize64() { return GreyBitmapFile(4, 4, 64, -1); }
std::vector<unsigned char> ZeroWidth() { return GreyBitmapFile(0, 4, 40, 48); }
std::vector<unsigned char> ZeroHeight() { return GreyBitmapFile(4, 0, 40, 48); }
std::vector<unsigned char> NegativeWidth() { return GreyBitmapFile(-4, 4, 40, -1); }
std::vector<unsigned char> TopDown() { return GreyBitmapFile(4, -4, 40, -1); }
std::vector<unsigned char> HugeWidth() { return GreyBitmapFile(1 << 30, 1, 40, 64); }
std::vector<unsigned char> LargestButShort() { return GreyBitmapFile(4096, 4096, 40, 64); }
std::vector<unsigned char> HugeButShort() { return GreyBitmapFile(16384, 16384, 40, 64); }
std::vector<unsigned char> ThreeWide() { return GreyBitmapFile(3, 2, 40, -1); }

const char* const CANNOT_OPEN = "Failed to open DIB file Data/vrq.bmp.\n";
const char* const UNKNOWN_FORMAT = "Unknown DIB file format.";
const char* const CONVERSION = "Image file conversion error.";

const BadBitmapCase BAD_BITMAP_CASES[] = {
    {"BitmapEmpty", EmptyFile, false, CANNOT_OPEN, false},
    {"BitmapIsAFolder", nullptr, true, nullptr, false},
    {"BitmapHeaderCut", HeaderCut, false, UNKNOWN_FORMAT, false},
    {"BitmapPixelsCut", PixelsCut, false, CONVERSION, false},
    {"BitmapUnknownInfoSize", InfoSize64, false, UNKNOWN_FORMAT, false},
    {"BitmapZeroWidth", ZeroWidth, false, UNKNOWN_FORMAT, false},
    {"BitmapZeroHeight", ZeroHeight, false, UNKNOWN_FORMAT, false},
    {"BitmapNegativeWidth", NegativeWidth, false, UNKNOWN_FORMAT, false},
    {"BitmapNegativeHeightIsTopDown", TopDown, false, nullptr, true},
    {"BitmapHugeWidth", HugeWidth, false, UNKNOWN_FORMAT, false},
    {"BitmapLargestButShort", LargestButShort, false, CONVERSION, false},
    {"BitmapHugeButShort", HugeButShort, false, UNKNOWN_FORMAT, false},
    {"BitmapThreePixelRows", ThreeWide, false, nullptr, true},
};

// A failing case is named, not dumped as bytes.
void PrintTo(const BadBitmapCase& badFile, std::ostream* out)
{
    *out << badFile.name;
}

struct WineBadBitmapTest : WineProgramTest, ::testing::WithParamInterface<BadBitmapCase> {};

TEST_P(WineBadBitmapTest, RunsOrShowsTheLinuxTextsAndEndsWithOne)
{
    const BadBitmapCase& badFile = GetParam();
    ASSERT_TRUE(Open("1024x768x24"));
    std::string bitmap = session.folder + "/" + SampleBitmapFile();
    ASSERT_TRUE(badFile.isFolder ? ReplaceWithFolder(bitmap) : WriteBytes(bitmap, badFile.make()));

    CapturedImage loaderText;
    CapturedImage initFailedText;
    if (!badFile.runs) {
        if (badFile.boxText) {
            ASSERT_TRUE(CaptureWineReferenceBox("Error", BOX_OK, badFile.boxText, &loaderText));
        }
        ASSERT_TRUE(CaptureWineReferenceBox("ERROR", BOX_OK | BOX_EXCLAMATION,
                                            "Initialization Failed.", &initFailedText));
        // Else the comparisons below could not tell texts apart.
        ASSERT_TRUE(!badFile.boxText || CapturesDiffer(loaderText, initFailedText));
    }
    ASSERT_TRUE(Launch());

    if (badFile.runs) {
        Window window = ReadyWindow();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(WaitForScreen(session.display, window, RESIDENZ, PICTURE_WAIT_MS));
        EXPECT_EQ(EndWithEscape(&session, window), 0);
        return;
    }
    // First the loader's own box, alone; the program waits on it.
    if (badFile.boxText) {
        ExpectBox("Error", loaderText, badFile.boxText);
        EXPECT_EQ(FindWindowByTitle(session.display, "ERROR", 0), 0u);
        EXPECT_FALSE(WaitForProgramExit(&session.run, 0));
        ASSERT_TRUE(AnswerMessageBox(session.display, "Error", XK_Return, WINDOW_WAIT_MS));
    }
    // Then the opening's failure, after which it ends with 1.
    ExpectBox("ERROR", initFailedText, "\"Initialization Failed.\"");
    EXPECT_EQ(FindWindowByTitle(session.display, WINDOW_TITLE, 0), 0u);
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, WineBadBitmapTest, ::testing::ValuesIn(BAD_BITMAP_CASES),
                         [](const ::testing::TestParamInfo<BadBitmapCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
