// The real program given broken screen files and screen files changed under
// it: it shows what the zero-fill rule predicts, never a crash or a hang.
// (The broken cube bitmaps are rows of the scenario table.)
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "screen/screen_buffer.h"
#include "tests/support/program/fixture_screens.h"
#include "tests/support/program/program_session.h"
#include "tests/support/program/screen_pictures.h"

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
    Picture picture;
};

const std::string INDEX = IndexFileOf(0);
const std::string MAP = ColourMapFileOf(0);

const BadFileCase BAD_FILE_CASES[] = {
    {"IndexMissing", INDEX, Content::Missing, Picture::ZeroColourOnly},
    {"IndexEmpty", INDEX, Content::Empty, Picture::ZeroColourOnly},
    {"IndexShort", INDEX, Content::IndexFirstRows, Picture::TopAndZero},
    {"IndexLong", INDEX, Content::IndexLong, Picture::Whole},
    {"IndexIsAFolder", INDEX, Content::Folder, Picture::ZeroColourOnly},
    {"MapMissing", MAP, Content::Missing, Picture::Black},
    {"MapEmpty", MAP, Content::Empty, Picture::Black},
    {"MapShort", MAP, Content::MapTwoEntries, Picture::TopOnly},
    {"MapLong", MAP, Content::MapLong, Picture::Whole},
    {"MapIsAFolder", MAP, Content::Folder, Picture::Black},
};

// A failing case is named, not dumped as bytes.
void PrintTo(const BadFileCase& badFile, std::ostream* out)
{
    *out << badFile.name;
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

TEST_P(BadFileTest, ShowsTheZeroFilledScreenAndEndsWithZeroOnEscape)
{
    const BadFileCase& badFile = GetParam();
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(WriteFixturePair(session.folder, 0));
    ASSERT_TRUE(ApplyContent(session.folder + "/" + badFile.file, badFile.content));

    ASSERT_TRUE(LaunchProgram(&session));

    Window window = WaitForProgramWindow(&session);
    ASSERT_NE(window, 0u);
    std::string counts;
    EXPECT_TRUE(WaitForPicture(session.display, window, ExpectedPicture(badFile.picture),
                               PICTURE_WAIT_MS, &counts))
        << counts;
    EXPECT_EQ(EndWithEscape(&session, window), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(BAD_FILE_CASES),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                             return std::string(info.param.name);
                         });

struct ChangedFileTest : BadFileTest {};

// Files deleted, cut short and replaced by a folder between key presses: each
// next decode reads what is there then, and the program goes on.
TEST_F(ChangedFileTest, EachDecodeFollowsTheFilesAsTheyAreThen)
{
    ASSERT_TRUE(OpenSession("1024x768x24", &session));
    ASSERT_TRUE(WriteFixturePair(session.folder, 0));
    ASSERT_TRUE(WriteFixturePair(session.folder, 1));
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
