// orvessa-data check gives every row of the bitmap table the program's own
// verdict on the cube bitmap, and reads a long file no further than the
// program does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/bitmaps/bitmap_verdicts.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"

namespace {

const char* const CUBE_BITMAP = "Data/vrq.bmp";

struct BitmapCheckTest : ::testing::Test {
    TemporaryFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("bitmap-check", &folder));
        ASSERT_EQ(mkdir("Data", 0755), 0);
    }

    void TearDown() override { LeaveTemporaryFolder(&folder); }
};

// What check must say of the cube bitmap for the row.
std::string ExpectedVerdict(const BitmapVerdict& row)
{
    if (!row.boxText) {
        return ": a " + std::to_string(row.width) + " \u00d7 " + std::to_string(row.height);
    }
    // check quotes the box's text on one line, without its closing newline.
    std::string text = ExpectedBoxText(row, CUBE_BITMAP);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return "the bitmap loader refuses it (\"" + text + "\": ";
}

TEST_F(BitmapCheckTest, EveryRowOfTheBitmapTableGetsTheProgramsVerdict)
{
    for (const BitmapVerdict& row : MakeBitmapVerdicts()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteBytes(CUBE_BITMAP, row.file));
        ToolRun run = RunTool({"check", "."});
        EXPECT_NE(run.out.find(ExpectedVerdict(row)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(row.cause), std::string::npos) << run.out;
        bool shown = run.out.find("shown on the cube") != std::string::npos;
        EXPECT_EQ(shown, row.boxText == nullptr) << run.out;
    }
}

// A valid bitmap in front of a 4 GiB sparse tail is judged from its headers
// and pixels alone; the bound only proves the tail is not walked.
TEST_F(BitmapCheckTest, ALongTailIsNotRead)
{
    ASSERT_TRUE(WriteBytes(CUBE_BITMAP, MakeBitmapFile24(64, 64, std::vector<unsigned char>(64 * 64 * 3, 90))));
    if (truncate(CUBE_BITMAP, off_t(4) << 30) != 0) {
        GTEST_SKIP() << "the temporary folder's file system refuses a 4 GiB sparse file: "
                     << strerror(errno);
    }
    auto started = std::chrono::steady_clock::now();
    ToolRun run = RunTool({"check", "."});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_NE(run.out.find(": a 64 \u00d7 64, 24-bit BMP: shown on the cube"), std::string::npos)
        << run.out;
    EXPECT_LT(seconds, 30.0);
    printf("check of a 64 x 64 bitmap with a 4 GiB tail: %.3f s\n", seconds);
}

}  // namespace
