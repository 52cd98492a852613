// The real program given broken data files, data files changed under it, and
// no display at all: it shows what the zero-fill rule predicts, or tells the
// user in its boxes and ends with 1; never a crash or a hang.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "layout/names.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "screen/screen_buffer.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/fixture_files.h"
#include "tests/support/program_session.h"
#include "tests/support/reference_box.h"
#include "tests/support/sample_folder.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_folder.h"

namespace {

// What the broken file is made of.
enum class Content {
    Missing,
    Folder,
    Empty,
    IndexFirstRows,   // the first 100 rows only
    IndexLong,        // the whole file and more
    MapTwoEntries,    // colours 0 and 1 only
    MapLong,
    BitmapHeaderCut,  // 30 bytes: the info header ends early
    BitmapPixelsCut,  // half the pixel rows
    BitmapInfoSize64,
    BitmapZeroWidth,
    BitmapZeroHeight,
    BitmapNegativeWidth,
    BitmapNegativeHeight,  // a top-down picture: readable
    BitmapHugeWidth,       // past any side the loader accepts
    BitmapHugeButShort,    // 16384 x 16384 claimed (past the sides accepted), a few bytes given
    BitmapThreeWide,       // 3-pixel rows padded to 12 bytes
};

// What the first decoded screen (the fixture of entry 0) must look like.
enum class Picture {
    ZeroColourOnly,  // every index byte missing: colour-map entry 0 everywhere
    TopAndZero,      // the first rows as written, the rest entry 0
    Whole,           // as written
    Black,           // every colour-map byte missing
    TopOnly,         // the bottom half's colour is missing, so black
};

struct BadFileCase {
    const char* name;
    std::string file;     // relative to the sample folder
    Content content;
    bool failsToStart;    // the loader's box, then "Initialization Failed."
    const char* boxText;  // the loader's text; none when it fails silently
    Picture picture;      // when it runs
};

const std::string INDEX = IndexFileOf(0);
const std::string MAP = ColourMapFileOf(0);
const std::string BITMAP = SampleBitmapFile();
const char* const CANNOT_OPEN = "Failed to open DIB file Data/vrq.bmp.\n";
const char* const UNKNOWN_FORMAT = "Unknown DIB file format.";
const char* const CONVERSION = "Image file conversion error.";

const BadFileCase BAD_FILE_CASES[] = {
    {"IndexMissing", INDEX, Content::Missing, false, nullptr, Picture::ZeroColourOnly},
    {"IndexEmpty", INDEX, Content::Empty, false, nullptr, Picture::ZeroColourOnly},
    {"IndexShort", INDEX, Content::IndexFirstRows, false, nullptr, Picture::TopAndZero},
    {"IndexLong", INDEX, Content::IndexLong, false, nullptr, Picture::Whole},
    {"IndexIsAFolder", INDEX, Content::Folder, false, nullptr, Picture::ZeroColourOnly},
    {"MapMissing", MAP, Content::Missing, false, nullptr, Picture::Black},
    {"MapEmpty", MAP, Content::Empty, false, nullptr, Picture::Black},
    {"MapShort", MAP, Content::MapTwoEntries, false, nullptr, Picture::TopOnly},
    {"MapLong", MAP, Content::MapLong, false, nullptr, Picture::Whole},
    {"MapIsAFolder", MAP, Content::Folder, false, nullptr, Picture::Black},
    {"BitmapEmpty", BITMAP, Content::Empty, true, CANNOT_OPEN, Picture::Whole},
    {"BitmapIsAFolder", BITMAP, Content::Folder, true, nullptr, Picture::Whole},
    {"BitmapHeaderCut", BITMAP, Content::BitmapHeaderCut, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapPixelsCut", BITMAP, Content::BitmapPixelsCut, true, CONVERSION, Picture::Whole},
    {"BitmapUnknownInfoSize", BITMAP, Content::BitmapInfoSize64, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapZeroWidth", BITMAP, Content::BitmapZeroWidth, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapZeroHeight", BITMAP, Content::BitmapZeroHeight, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapNegativeWidth", BITMAP, Content::BitmapNegativeWidth, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapNegativeHeightIsTopDown", BITMAP, Content::BitmapNegativeHeight, false, nullptr, Picture::Whole},
    {"BitmapHugeWidth", BITMAP, Content::BitmapHugeWidth, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapHugeButShort", BITMAP, Content::BitmapHugeButShort, true, UNKNOWN_FORMAT, Picture::Whole},
    {"BitmapThreePixelRows", BITMAP, Content::BitmapThreeWide, false, nullptr, Picture::Whole},
};

// A failing case is named, not dumped as bytes.
void PrintTo(const BadFileCase& badFile, std::ostream* out)
{
    *out << badFile.name;
}

// A 24-bit BMP of mid-grey pixels (what the cube shows does not matter
// here) with an info header of infoSize bytes (12: a core header) and
// pixelBytes bytes of pixel data (the full padded rows when negative).
std::vector<unsigned char> GreyBitmapFile(int width, int height, uint32_t infoSize, long pixelBytes)
{
    if (pixelBytes < 0) {
        pixelBytes = RowBytes24(width) * (height < 0 ? -long(height) : long(height));
    }
    BitmapFileParts parts = {infoSize, width, height, 24, 0, {0, 0, 0, 0}, 0, {},
                             std::vector<unsigned char>(size_t(pixelBytes), 128)};
    return MakeBitmapFile(parts);
}

// The bytes the case's file holds (for the contents that are files).
std::vector<unsigned char> MakeContent(Content content)
{
    std::vector<unsigned char> bytes;
    switch (content) {
    case Content::IndexFirstRows:
        bytes = MakeFixtureIndexFile(0);
        bytes.resize(100 * SCREEN_WIDTH);
        break;
    case Content::IndexLong:
        // Colour 0 past the end: shown only if the tail were read.
        bytes = MakeFixtureIndexFile(0);
        bytes.resize(bytes.size() + 100000, 0);
        break;
    case Content::MapTwoEntries:
        bytes = MakeFixtureColourMap(0);
        bytes.resize(6);
        break;
    case Content::MapLong:
        bytes = MakeFixtureColourMap(0);
        bytes.resize(bytes.size() + 768, 7);
        break;
    case Content::BitmapHeaderCut:
        bytes = GreyBitmapFile(4, 4, 40, -1);
        bytes.resize(30);
        break;
    case Content::BitmapPixelsCut:
        bytes = GreyBitmapFile(64, 64, 40, 64 * 64 * 3 / 2);
        break;
    case Content::BitmapInfoSize64:
        bytes = GreyBitmapFile(4, 4, 64, -1);
        break;
    case Content::BitmapZeroWidth:
        bytes = GreyBitmapFile(0, 4, 40, 48);
        break;
    case Content::BitmapZeroHeight:
        bytes = GreyBitmapFile(4, 0, 40, 48);
        break;
    case Content::BitmapNegativeWidth:
        bytes = GreyBitmapFile(-4, 4, 40, -1);
        break;
    case Content::BitmapNegativeHeight:
        bytes = GreyBitmapFile(4, -4, 40, -1);
        break;
    case Content::BitmapHugeWidth:
        bytes = GreyBitmapFile(1 << 30, 1, 40, 64);
        break;
    case Content::BitmapHugeButShort:
        bytes = GreyBitmapFile(16384, 16384, 40, 64);
        break;
    case Content::BitmapThreeWide:
        bytes = GreyBitmapFile(3, 2, 40, -1);
        break;
    case Content::Missing:
    case Content::Folder:
    case Content::Empty:
        break;
    }
    return bytes;
}

// Puts the case's content in place of the file.
bool ApplyContent(const std::string& path, Content content)
{
    switch (content) {
    case Content::Missing:
        return remove(path.c_str()) == 0;
    case Content::Folder:
        return ReplaceWithFolder(path);
    default:
        return WriteBytes(path, MakeContent(content));
    }
}

// The colours the first decode of the fixture must and must not show.
PictureExpectation ExpectedPicture(Picture picture)
{
    const Colour& zero = FIXTURE_ZERO[0];
    const Colour& top = FIXTURE_TOP[0];
    const Colour& bottom = FIXTURE_BOTTOM[0];
    const Colour white = {{255, 255, 255}};
    // Rows of pixels, not a stray edge: a few thousand pixels is a couple
    // of rows of the 640-pixel-wide quad.
    const int present = 3000;
    const int absent = 100;
    switch (picture) {
    case Picture::ZeroColourOnly:
        return {{zero}, {top, bottom}, present, absent, false};
    case Picture::TopAndZero:
        return {{top, zero}, {bottom}, present, absent, false};
    case Picture::Whole:
        return {{top, bottom}, {zero}, present, absent, false};
    case Picture::TopOnly:
        return {{top}, {bottom, zero}, present, absent, false};
    case Picture::Black:
        // Nothing to see but the quad hiding the cube, and the white
        // start-up image gone.
        return {{}, {top, bottom, zero, white}, present, absent, true};
    }
    return {};
}

struct BadFileTest : ProgramSessionTest, ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, ShowsTheZeroFilledScreenOrTellsAndEndsWithOne)
{
    const BadFileCase& badFile = GetParam();
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(WriteFixtureScreen(session.folder, 0));
    ASSERT_TRUE(ApplyContent(session.folder + "/" + badFile.file, badFile.content));

    ASSERT_TRUE(LaunchProgram(&session));

    if (!badFile.failsToStart) {
        Window window = WaitForProgramWindow(&session);
        ASSERT_NE(window, 0u);
        std::string counts;
        EXPECT_TRUE(WaitForPicture(session.display, window, ExpectedPicture(badFile.picture),
                                   PICTURE_WAIT_MS, &counts))
            << counts;
        EXPECT_EQ(EndWithEscape(&session, window), 0);
        return;
    }

    // First the loader's own box, alone; the program waits on it. A file it
    // cannot open at all is passed over without a word.
    std::string why;
    if (badFile.boxText) {
        EXPECT_TRUE(SettledBoxShowsText(session.display, "Error", badFile.boxText, WINDOW_WAIT_MS, &why))
            << why;
        EXPECT_EQ(FindWindowByTitle(session.display, "ERROR", 0), 0u);
        EXPECT_FALSE(WaitForProgramExit(&session.run, 0));
        ASSERT_TRUE(AnswerMessageBox(session.display, "Error", XK_Return, WINDOW_WAIT_MS));
    }

    // Then the opening's failure, after which it ends with 1.
    EXPECT_TRUE(SettledBoxShowsText(session.display, "ERROR", "Initialization Failed.", WINDOW_WAIT_MS, &why))
        << why;
    EXPECT_EQ(FindWindowByTitle(session.display, WINDOW_TITLE, 0), 0u);
    EXPECT_EQ(FindWindowByTitle(session.display, "Error", 0), 0u);
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(BAD_FILE_CASES),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                             return std::string(info.param.name);
                         });

// With no X server to talk to, the first step that needs one fails: its
// message goes to standard error, since no box can be shown, and it ends at once.
TEST(NoDisplayTest, TellsTheFailingStepOnStandardErrorAndEndsWithOne)
{
    std::string folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, true);
    ASSERT_FALSE(folder.empty());
    // A display number no server listens on.
    int number = 4000;
    struct stat info;
    while (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) == 0 ||
           stat(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), &info) == 0) {
        number += 1;
    }
    unsetenv("WAYLAND_DISPLAY");
    ProgramRun run = {};
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartOrvessa(folder, ":" + std::to_string(number), &run));
    // Bounded generously only to prove it does not hang; the time is reported.
    bool ended = WaitForProgramExit(&run, 10000);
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
}

struct ChangedFileTest : BadFileTest {};

// Files deleted, cut short and replaced by a folder between key presses: each
// next decode reads what is there then, and the program goes on.
TEST_F(ChangedFileTest, EachDecodeFollowsTheFilesAsTheyAreThen)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(WriteFixtureScreen(session.folder, 0));
    ASSERT_TRUE(WriteFixtureScreen(session.folder, 1));
    ASSERT_TRUE(LaunchProgram(&session));
    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    const int present = 3000;
    const int absent = 100;
    std::string counts;
    PictureExpectation residenzWhole = {
        {FIXTURE_TOP[0], FIXTURE_BOTTOM[0]}, {FIXTURE_ZERO[0]}, present, absent, false};
    ASSERT_TRUE(WaitForPicture(session.display, window, residenzWhole, PICTURE_WAIT_MS, &counts))
        << counts;

    // The other screen's index file deleted: all of it in its colour 0.
    ASSERT_EQ(remove((session.folder + "/" + IndexFileOf(1)).c_str()), 0);
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    PictureExpectation taverneZero = {{FIXTURE_ZERO[1]},
                                      {FIXTURE_TOP[1], FIXTURE_BOTTOM[1], FIXTURE_TOP[0], FIXTURE_BOTTOM[0]},
                                      present, absent, false};
    EXPECT_TRUE(WaitForPicture(session.display, window, taverneZero, PICTURE_WAIT_MS, &counts))
        << "deleted: " << counts;

    // The first screen's index file cut to its first 100 rows.
    std::vector<unsigned char> firstRows = MakeFixtureIndexFile(0);
    firstRows.resize(100 * SCREEN_WIDTH);
    ASSERT_TRUE(WriteBytes(session.folder + "/" + IndexFileOf(0), firstRows));
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    PictureExpectation residenzCut = {
        {FIXTURE_TOP[0], FIXTURE_ZERO[0]}, {FIXTURE_BOTTOM[0], FIXTURE_ZERO[1]}, present, absent, false};
    EXPECT_TRUE(WaitForPicture(session.display, window, residenzCut, PICTURE_WAIT_MS, &counts))
        << "truncated: " << counts;

    // A folder where the other screen's colour map was: every colour black.
    ASSERT_TRUE(WriteBytes(session.folder + "/" + IndexFileOf(1), MakeFixtureIndexFile(1)));
    ASSERT_TRUE(ReplaceWithFolder(session.folder + "/" + ColourMapFileOf(1)));
    ASSERT_TRUE(TapKeyOn(session.display, window, XK_space));
    PictureExpectation taverneBlack = {{},
                                       {FIXTURE_ZERO[0], FIXTURE_TOP[0], FIXTURE_ZERO[1], FIXTURE_TOP[1],
                                        FIXTURE_BOTTOM[1]},
                                       present, absent, true};
    EXPECT_TRUE(WaitForPicture(session.display, window, taverneBlack, PICTURE_WAIT_MS, &counts))
        << "folder: " << counts;

    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

}  // namespace
