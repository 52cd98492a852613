// The data-file open on Windows: the file system ignores case, so every
// spelling of a name opens the one file as spelled; only regular files open,
// so folders, devices and missing names fail. (The POSIX side's test makes
// FIFOs, sockets and case-distinct folders, which Windows does not have.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/data_file.h"
#include "tests/support/folders/temp_folder.h"

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

// What the named data file holds, or "(none)" when it does not open.
std::string ReadThrough(const char* name)
{
    FILE* file = OpenDataFile(name, "rb");
    if (!file) {
        return "(none)";
    }
    char text[64] = {};
    size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    return std::string(text, got);
}

class WindowsDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("datafile", &folder));
    }
    void TearDown() override
    {
        ASSERT_TRUE(LeaveTemporaryFolder(&folder));
    }
    TemporaryFolder folder;
};

TEST_F(WindowsDataFile, EverySpellingOpensTheOneFileAsSpelled)
{
    ASSERT_TRUE(std::filesystem::create_directory("Data"));
    WriteText("Data/vrq.bmp", "bitmap");
    for (const char* name : {"Data/vrq.bmp", "data/vrq.bmp", "DATA/VRQ.BMP", "data\\Vrq.Bmp"}) {
        EXPECT_EQ(ReadThrough(name), "bitmap") << name;
        EXPECT_EQ(ResolveDataPath(name), name);
    }
    std::string absolute = folder.path + "/data/VRQ.bmp";
    EXPECT_EQ(ReadThrough(absolute.c_str()), "bitmap");
}

TEST_F(WindowsDataFile, MissingNamesFoldersAndDevicesDoNotOpen)
{
    EXPECT_EQ(ReadThrough("data/residenz.chk"), "(none)") << "no folder";
    ASSERT_TRUE(std::filesystem::create_directory("data"));
    EXPECT_EQ(ReadThrough("data/residenz.chk"), "(none)") << "no file";
    EXPECT_EQ(ReadThrough("data"), "(none)") << "the folder itself";
    ASSERT_TRUE(std::filesystem::create_directory("data/residenz.chk"));
    EXPECT_EQ(ReadThrough("data/residenz.chk"), "(none)") << "a folder in the file's place";
    EXPECT_EQ(ReadThrough("DATA/RESIDENZ.CHK"), "(none)") << "that folder in another case";
    // Opening the null device succeeds and reads nothing, for ever empty.
    EXPECT_EQ(ReadThrough("NUL"), "(none)") << "the null device";
    EXPECT_EQ(OpenDataFile(nullptr, "rb"), nullptr);
}

}  // namespace
