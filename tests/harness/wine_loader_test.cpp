// Telling a start that Wine's loader failed from a program's own status 1:
// only the former may be tried again, or a real failure would be hidden.
#include <gtest/gtest.h>

#include <string>

#include "harness/wine.h"
#include "tests/support/folders/temp_folder.h"

namespace {

struct LoaderCase {
    const char* name;
    const char* output;  // what the process wrote to standard error
    int status;
    bool loaderFailed;
};

const LoaderCase CASES[] = {
    {"SharedUserDataTaken",
     "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n", 1,
     true},
    {"ProgramsOwnFailure", "ERROR: Window Creation Error.\n", 1, false},
    {"QuietStatusOne", "", 1, false},
    // The same words from a run that went on to end well are not a failed start.
    {"LoaderWordsButStatusZero", "err:virtual:x failed to map something\n", 0, false},
};

TEST(WineLoaderTest, OnlyTheLoadersOwnFailureCountsAsAFailedStart)
{
    TemporaryFolder folder;
    ASSERT_TRUE(EnterTemporaryFolder("wine-loader", &folder));
    for (const LoaderCase& loader : CASES) {
        SCOPED_TRACE(loader.name);
        ProgramRun run = {};
        std::string script = std::string("printf '%s' '") + loader.output + "' >&2; exit " +
                             std::to_string(loader.status);
        ASSERT_TRUE(StartProgram({"sh", "-c", script}, ".", {}, "run.log", &run));
        ASSERT_TRUE(WaitForProgramExit(&run, 10000));
        EXPECT_EQ(WineLoaderFailed(run), loader.loaderFailed);
    }
    EXPECT_TRUE(LeaveTemporaryFolder(&folder));
}

}  // namespace
