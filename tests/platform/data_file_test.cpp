// Data-file names: the exact spelling first, then a case-blind match per
// path component, an exact match preferred; folders and missing files fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "tests/support/temp_folder.h"

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

// The first line of the named data file, or "(none)" when it does not open.
std::string ReadThrough(const char* name)
{
    FILE* file = OpenDataFile(name, "rb");
    if (!file) {
        return "(none)";
    }
    char line[64] = {};
    size_t got = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    return std::string(line, got);
}

// Each test lays out its own folder tree in a fresh current directory.
class DataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("datafile", &folder));
        // Names differing only in case must be two entries here.
        WriteText("probe", "");
        caseSensitive = !std::filesystem::exists("PROBE");
        std::filesystem::remove("probe");
    }
    void TearDown() override
    {
        ASSERT_TRUE(LeaveTemporaryFolder(&folder));
    }
    TemporaryFolder folder;
    bool caseSensitive = true;
};

struct Layout {
    const char* name;
    std::vector<const char*> folders;  // each holds residenz.chk and vrq.bmp naming the folder
    // What "data/residenz.chk" and "Data/vrq.bmp" open: the folder they are read from.
    const char* screenFrom;
    const char* bitmapFrom;
};

const Layout layouts[] = {
    {"LowerCase", {"data"}, "data", "data"},
    {"Capitalised", {"Data"}, "Data", "Data"},
    {"UpperCase", {"DATA"}, "DATA", "DATA"},
    {"ExactPreferred", {"data", "Data"}, "data", "Data"},
    {"ExactPreferredOverAnyOther", {"DATA", "Data"}, "DATA", "Data"},
    {"NoFolder", {}, "(none)", "(none)"},
};

TEST_F(DataFile, ResolvesBothSpellingsInEachLayout)
{
    if (!caseSensitive) {
        GTEST_SKIP() << "this file system ignores case itself";
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (const char* name : layout.folders) {
            ASSERT_TRUE(std::filesystem::create_directory(name));
            WriteText(std::string(name) + "/residenz.chk", name);
            WriteText(std::string(name) + "/vrq.bmp", name);
        }
        EXPECT_EQ(ReadThrough("data/residenz.chk"), layout.screenFrom);
        EXPECT_EQ(ReadThrough("Data/vrq.bmp"), layout.bitmapFrom);
        for (const char* name : layout.folders) {
            std::filesystem::remove_all(name);
        }
    }
}

TEST_F(DataFile, MatchesFileNamesIgnoringCaseAndPrefersTheExactOne)
{
    if (!caseSensitive) {
        GTEST_SKIP() << "this file system ignores case itself";
    }
    ASSERT_TRUE(std::filesystem::create_directory("Data"));
    WriteText("Data/VRQ.BMP", "upper");
    EXPECT_EQ(ResolveDataPath("data/vrq.bmp"), "Data/VRQ.BMP");
    EXPECT_EQ(ReadThrough("data/vrq.bmp"), "upper");
    WriteText("Data/vrq.bmp", "exact");
    EXPECT_EQ(ResolveDataPath("Data/vrq.bmp"), "Data/vrq.bmp");
    EXPECT_EQ(ReadThrough("data/vrq.bmp"), "exact");
}

TEST_F(DataFile, MissingNamesAndFoldersDoNotOpen)
{
    EXPECT_EQ(ResolveDataPath("data/residenz.chk"), "data/residenz.chk");
    EXPECT_EQ(OpenDataFile("data/residenz.chk", "rb"), nullptr);
    ASSERT_TRUE(std::filesystem::create_directory("data"));
    EXPECT_EQ(OpenDataFile("data/residenz.chk", "rb"), nullptr);
    ASSERT_TRUE(std::filesystem::create_directory("data/residenz.chk"));
    EXPECT_EQ(OpenDataFile("data/residenz.chk", "rb"), nullptr);
    EXPECT_EQ(OpenDataFile("data", "rb"), nullptr);
    // The only entries ignoring case are folders too: still nothing to read.
    if (caseSensitive) {
        ASSERT_TRUE(std::filesystem::create_directory("data/TAVERNE.CMA"));
        EXPECT_EQ(OpenDataFile("data/taverne.cma", "rb"), nullptr);
    }
}

TEST_F(DataFile, AbsoluteNamesAreTriedExactly)
{
    ASSERT_TRUE(std::filesystem::create_directory("data"));
    WriteText("data/vrq.bmp", "absolute");
    std::string absolute = folder.path + "/data/vrq.bmp";
    EXPECT_EQ(ReadThrough(absolute.c_str()), "absolute");
    if (caseSensitive) {
        std::string otherCase = folder.path + "/DATA/vrq.bmp";
        EXPECT_EQ(ResolveDataPath(otherCase.c_str()), otherCase);
        EXPECT_EQ(OpenDataFile(otherCase.c_str(), "rb"), nullptr);
    }
}

}  // namespace
