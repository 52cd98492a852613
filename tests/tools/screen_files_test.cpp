// The pair's write stage itself: every system call it makes refused in turn
// through the failure seam, and a file system that fills up after the first
// temporary file. Each time the old pair must be as it was, byte for byte,
// and no temporary file may remain.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/screen_buffer.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"
#include "tools/orvessa_data/screen_files.h"

// This test's side of the failure seam: every operation asked about is
// recorded, and the one at a chosen position in that list fails.
static struct {
    std::vector<std::string> calls;
    int failAt = -1;
} steps;

bool InjectedFailure(const char* operation)
{
    steps.calls.push_back(operation);
    return int(steps.calls.size()) - 1 == steps.failAt;
}

namespace {

// What a folder holds before a write: each file of the pair, or nothing of it.
struct OldPair {
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colourMap;
};

struct WriteStageTest : ::testing::Test {
    TemporaryFolder folder;
    std::vector<unsigned char> newIndices = std::vector<unsigned char>(SCREEN_PIXELS, 7);
    std::vector<unsigned char> newColourMap = std::vector<unsigned char>(COLOUR_MAP_BYTES, 9);

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("write-stage", &folder));
        ASSERT_EQ(mkdir("data", 0755), 0);
        steps.calls.clear();
        steps.failAt = -1;
    }

    void TearDown() override
    {
        steps.failAt = -1;
        LeaveTemporaryFolder(&folder);
    }

    // One write of the new pair over data/taverne; what WriteScreenFiles said.
    bool WriteNewPair(std::string* problem)
    {
        std::string subject;
        return WriteScreenFiles("data/taverne", newIndices.data(), newColourMap.data(), &subject, problem);
    }
};

}  // namespace

// Lays the old pair down again; an empty file of it means none.
static void PutOldPair(const std::string& folder, const OldPair& old)
{
    for (const char* extension : {".chk", ".cma"}) {
        std::string path = folder + "/taverne" + extension;
        const std::vector<unsigned char>& bytes = extension[2] == 'h' ? old.indices : old.colourMap;
        unlink(path.c_str());
        if (!bytes.empty()) {
            ASSERT_TRUE(WriteBytes(path, bytes));
        }
    }
}

// True when the folder holds the old pair as it was and nothing else.
static void ExpectOnlyOldPair(const std::string& folder, const OldPair& old)
{
    EXPECT_EQ(BytesOf(folder + "/taverne.chk"), old.indices);
    EXPECT_EQ(BytesOf(folder + "/taverne.cma"), old.colourMap);
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    while (struct dirent* entry = listing ? readdir(listing) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "taverne.chk" && name != "taverne.cma") {
            names.push_back(name);
        }
    }
    if (listing) {
        closedir(listing);
    }
    EXPECT_EQ(names, std::vector<std::string>()) << "left in " << folder;
}

TEST_F(WriteStageTest, EachCallRefusedInTurnKeepsTheOldPair)
{
    std::vector<unsigned char> someIndices(SCREEN_PIXELS), someColours(COLOUR_MAP_BYTES);
    for (size_t n = 0; n < someIndices.size(); ++n) {
        someIndices[n] = static_cast<unsigned char>(n * 31 >> 3);
    }
    for (size_t n = 0; n < someColours.size(); ++n) {
        someColours[n] = static_cast<unsigned char>(255 - n);
    }
    struct Case {
        const char* name;
        OldPair old;
    } cases[] = {
        {"a whole old pair", {someIndices, someColours}},
        {"an old colour map alone", {{}, someColours}},
        {"no old pair", {{}, {}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A write that succeeds names every call the write stage makes.
        PutOldPair("data", test.old);
        steps.calls.clear();
        std::string problem;
        ASSERT_TRUE(WriteNewPair(&problem)) << problem;
        std::vector<std::string> calls = steps.calls;
        for (const char* needed : {"mkstemp", "write", "fsync", "close", "rename"}) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), needed), calls.end()) << needed;
        }
        for (size_t at = 0; at < calls.size(); ++at) {
            SCOPED_TRACE("call " + std::to_string(at) + ", " + calls[at] + ", refused");
            PutOldPair("data", test.old);
            steps.calls.clear();
            steps.failAt = int(at);
            bool written = WriteNewPair(&problem);
            steps.failAt = -1;
            if (calls[at] == "link") {
                // The old index file's second name is only an undo for a
                // failed second rename; without it the pair is still written.
                EXPECT_TRUE(written) << problem;
                ExpectOnlyOldPair("data", {newIndices, newColourMap});
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_FALSE(problem.empty());
            ExpectOnlyOldPair("data", test.old);
        }
    }
}

// A tmpfs of its own, mounted over a folder of the test's and unmounted again.
struct MountedTmpfs {
    std::string path;
    bool mounted = false;
    ~MountedTmpfs()
    {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
};

TEST_F(WriteStageTest, AFileSystemFullAfterTheFirstTemporaryKeepsTheOldPair)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    MountedTmpfs full;
    full.path = folder.path + "/small";
    ASSERT_EQ(mkdir(full.path.c_str(), 0755), 0);
    // Room for the old pair and one more index file, to the page: the new
    // index file's temporary fits, the colour map's does not.
    long page = sysconf(_SC_PAGESIZE);
    long pages = 2 * ((long(SCREEN_PIXELS) + page - 1) / page) + (long(COLOUR_MAP_BYTES) + page - 1) / page;
    std::string options = "size=" + std::to_string(pages * page);
    if (mount("tmpfs", full.path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs (" << strerror(errno) << ")";
    }
    full.mounted = true;
    OldPair old = {std::vector<unsigned char>(SCREEN_PIXELS, 1),
                   std::vector<unsigned char>(COLOUR_MAP_BYTES, 2)};
    PutOldPair(full.path, old);
    std::string subject, problem;
    bool written = WriteScreenFiles(full.path + "/taverne", newIndices.data(), newColourMap.data(), &subject,
                                    &problem);
    EXPECT_FALSE(written);
    EXPECT_EQ(problem, "cannot write the new " + full.path +
                           "/taverne.cma (No space left on device); nothing was replaced");
    // The index file's temporary was whole before the file system filled:
    // the colour map's was begun.
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), std::string("mkstemp")), 2);
    ExpectOnlyOldPair(full.path, old);
}
