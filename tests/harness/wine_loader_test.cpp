// Telling a start that Wine's loader failed from a program's own status 1:
// only the former may be tried again, or a real failure would be hidden.
// The same rule in the harness and in cmake/wine-run, which CTest starts the
// tests built for Windows with.
#include <gtest/gtest.h>

#include <fstream>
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

// A stand-in for wine that counts its starts in a file and fails the first
// `failures` of them as the loader does (or, with own, as the program).
struct RestartCase {
    const char* name;
    int failures;
    bool own;  // the program's own status 1, after it printed
    int starts;
    int status;
    const char* logged;  // in the output the log keeps (nullptr: nothing)
};

const RestartCase RESTART_CASES[] = {
    {"LoaderFailsOnce", 1, false, 2, 0, "[  PASSED  ]"},
    {"LoaderFailsEveryTime", 3, false, 3, 1, "failed to map"},
    {"ProgramsOwnFailure", 1, true, 1, 1, "[  FAILED  ]"},
    {"QuietStatusOne", 0, false, 1, 1, nullptr},
};

TEST(WineRunTest, StartsAgainOnlyWhatTheLoaderFailedAndAtMostTwice)
{
    TemporaryFolder folder;
    ASSERT_TRUE(EnterTemporaryFolder("wine-run", &folder));
    for (const RestartCase& restart : RESTART_CASES) {
        SCOPED_TRACE(restart.name);
        {
            std::ofstream fake("wine");
            fake << "#!/bin/sh\n"
                    "n=$(cat starts 2>/dev/null || echo 0); echo $((n + 1)) >starts\n"
                    "if [ \"$n\" -lt " << restart.failures << " ]; then\n"
                 << (restart.own ? "  echo '[  FAILED  ] Some.Test'; exit 1\n"
                                 : "  echo '0024:err:virtual:map_fixed_area wine: failed to map the "
                                   "shared user data: c0000018' >&2; exit 1\n")
                 << "fi\n"
                 << (restart.failures == 0 ? "exit 1\n" : "echo '[  PASSED  ] 1 test.'\n");
        }
        ASSERT_EQ(system("chmod +x wine && rm -f starts restarts"), 0);
        // Without a sanitizer's preloaded runtime: bash checked for leaks
        // ends with the sanitizer's status, not the script's.
        ProgramRun run = {};
        ASSERT_TRUE(StartProgram({ORVESSA_WINE_RUN, "./wine", "test.exe"}, ".",
                                 {"ORVESSA_WINE_RESTARTS=restarts", "LD_PRELOAD="}, "run.log", &run));
        ASSERT_TRUE(WaitForProgramExit(&run, 10000));
        EXPECT_EQ(run.exitStatus, restart.status);
        std::ifstream startsFile("starts");
        int starts = 0;
        startsFile >> starts;
        EXPECT_EQ(starts, restart.starts);
        // Every start made again is in the list, and every start's output
        // reaches the log.
        std::ifstream restarts("restarts");
        int listed = 0;
        for (std::string line; std::getline(restarts, line);) {
            EXPECT_NE(line.find("test.exe"), std::string::npos) << line;
            ++listed;
        }
        EXPECT_EQ(listed, restart.starts - 1);
        std::string log = ReadProgramLog(run);
        if (restart.logged) {
            EXPECT_NE(log.find(restart.logged), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("starting it again") != std::string::npos, restart.starts > 1) << log;
    }
    EXPECT_TRUE(LeaveTemporaryFolder(&folder));
}

}  // namespace
