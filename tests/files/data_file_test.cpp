// Data-file names: the exact spelling first, then a case-blind match per
// path component, an exact match preferred; folders and missing files fail,
// and every other file that is not a regular one reads as empty, without
// waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "files/data_file.h"
#include "files/native_files.h"
#include "tests/support/folders/whole_files.h"
#include "tests/support/folders/temp_folder.h"

namespace {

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
        ASSERT_TRUE(WriteText("probe", ""));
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

const Layout LAYOUTS[] = {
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
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        for (const char* name : layout.folders) {
            ASSERT_TRUE(std::filesystem::create_directory(name));
            ASSERT_TRUE(WriteText(std::string(name) + "/residenz.chk", name));
            ASSERT_TRUE(WriteText(std::string(name) + "/vrq.bmp", name));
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
    ASSERT_TRUE(WriteText("Data/VRQ.BMP", "upper"));
    EXPECT_EQ(ResolveDataPath("data/vrq.bmp"), "Data/VRQ.BMP");
    EXPECT_EQ(ReadThrough("data/vrq.bmp"), "upper");
    ASSERT_TRUE(WriteText("Data/vrq.bmp", "exact"));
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
    ASSERT_TRUE(WriteText("data/vrq.bmp", "absolute"));
    std::string absolute = folder.path + "/data/vrq.bmp";
    EXPECT_EQ(ReadThrough(absolute.c_str()), "absolute");
    if (caseSensitive) {
        std::string otherCase = folder.path + "/DATA/vrq.bmp";
        EXPECT_EQ(ResolveDataPath(otherCase.c_str()), otherCase);
        EXPECT_EQ(OpenDataFile(otherCase.c_str(), "rb"), nullptr);
    }
}

// Opens the name, and when the open has not returned within a generous
// bound opens the FIFO's other end, which ends a blocked open, so that a
// test of one fails instead of hanging. True when the open had returned.
bool OpenReturnsInTime(const char* name, const char* fifo, FILE** opened)
{
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    bool released = false;
    std::thread rescuer([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (returned.wait_for(hold, std::chrono::seconds(10), [&] { return done; }) || !fifo) {
            return;
        }
        released = true;
        hold.unlock();
        // A reader blocked in its open already counts, so this open succeeds.
        int writer = open(fifo, O_WRONLY | O_NONBLOCK);
        hold.lock();
        returned.wait_for(hold, std::chrono::seconds(10), [&] { return done; });
        hold.unlock();
        if (writer >= 0) {
            close(writer);
        }
    });
    *opened = OpenDataFile(name, "rb");
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    returned.notify_all();
    rescuer.join();
    return !released;
}

// A FIFO nobody writes (whose blocking open would never return), one with a
// writer and data waiting, a character device that never ends, a socket,
// and a FIFO reached ignoring case: each opens at its end, none gives a
// byte, and none makes the open wait. A link to a regular file still reads.
TEST_F(DataFile, OnlyRegularFilesAreReadAndTheOpenNeverWaits)
{
    ASSERT_TRUE(std::filesystem::create_directory("data"));
    ASSERT_EQ(mkfifo("data/residenz.chk", 0644), 0);
    ASSERT_EQ(mkfifo("data/taverne.chk", 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", "data/residenz.cma"), 0);
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string socketPath = folder.path + "/data/taverne.cma";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_TRUE(WriteText("data/real.bmp", "regular"));
    ASSERT_EQ(symlink("real.bmp", "data/vrq.bmp"), 0);

    // Held open for writing with bytes in it: readable, but still no file.
    int reader = open("data/taverne.chk", O_RDONLY | O_NONBLOCK);
    int writer = open("data/taverne.chk", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "fifo", 4), 4);

    struct SpecialCase {
        const char* what;
        const char* name;
        const char* fifo;  // the FIFO to release a blocked open of
    } cases[] = {
        {"FIFO without a writer", "data/residenz.chk", "data/residenz.chk"},
        {"FIFO with a writer", "data/taverne.chk", nullptr},
        {"link to a character device", "data/residenz.cma", nullptr},
        {"socket", "data/taverne.cma", nullptr},
        {"FIFO found ignoring case", "DATA/RESIDENZ.CHK", "data/residenz.chk"},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name[0] == 'D' && !caseSensitive) {
            continue;
        }
        FILE* opened = nullptr;
        EXPECT_TRUE(OpenReturnsInTime(c.name, c.fifo, &opened));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(fgetc(opened), EOF);
        EXPECT_FALSE(ferror(opened));
        fclose(opened);
    }
    EXPECT_EQ(ReadThrough("data/vrq.bmp"), "regular");
    close(writer);
    close(reader);
    close(server);
}

}  // namespace

// The names Windows keeps for its devices in every folder, in any case,
// with any extension and trailing spaces; names that only resemble them are
// files. A pure function of the name: the table holds on every system.
TEST(WindowsDeviceName, IsToldFromAFileNameByItsLastPart)
{
    struct Case {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},          {"nul", true},          {"aux.png", true},      {"data\\com1.chk", true},
        {"out/LPT9", true},     {"Prn.tar.gz", true},   {"conout$", true},      {"NUL .png", true},
        {"com0", false},        {"com10", false},       {"lpt", false},         {"console.png", false},
        {"auxiliary", false},   {"nul/out.png", false}, {"data/residenz", false}, {"", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(IsWindowsDeviceName(test.path), test.device) << test.path;
    }
}
