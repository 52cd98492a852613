// Stacks written when a wait passes its bound, and by the watchdog before a
// test runner's time limit: real gdb on real processes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "harness/process.h"
#include "harness/stacks.h"

namespace {

// Where stacks cannot be had (a user other than root under Yama's ptrace
// scope), the one line must say why.
void ExpectStacksOrWhyNot(const std::string& output, const char* who, const char* frame)
{
    if (geteuid() == 0) {
        EXPECT_NE(output.find(std::string("== stacks of ") + who), std::string::npos) << output;
        EXPECT_NE(output.find(frame), std::string::npos) << output;
    } else {
        EXPECT_NE(output.find(std::string("== no stacks of ") + who), std::string::npos) << output;
    }
}

TEST(StacksTest, DumpsEveryThreadOfAProgramAndOfThisProcess)
{
    ProgramRun sleeper = {};
    ASSERT_TRUE(StartProgram({"sleep", "30"}, "/", {}, "", &sleeper));
    testing::internal::CaptureStdout();
    DumpStacks(sleeper.pid, "the sleeper");
    DumpOwnStacks();
    std::string output = testing::internal::GetCapturedStdout();
    KillProgram(&sleeper);
    ExpectStacksOrWhyNot(output, "the sleeper", "#0");
    ExpectStacksOrWhyNot(output, "the test", "DumpOwnStacks");
}

TEST(StacksTest, SaysWhyWhenTheProcessIsGone)
{
    ProgramRun ended = {};
    ASSERT_TRUE(StartProgram({"true"}, "/", {}, "", &ended));
    pid_t pid = ended.pid;
    ASSERT_TRUE(WaitForProgramExit(&ended, 10000));
    testing::internal::CaptureStdout();
    DumpStacks(pid, "the ended program");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("== no stacks of the ended program"), std::string::npos) << output;
}

// A program that sleeps with the tests' watchdog in it, told that its
// runner's limit is 32 s: the watchdog writes its stacks 30 s before, at 2 s.
TEST(StacksTest, WatchdogWritesStacksBeforeTheTimeLimit)
{
    std::string log = testing::TempDir() + "stacks-watchdog-" + std::to_string(getpid()) + ".log";
    ProgramRun run = {};
    ASSERT_TRUE(StartProgram({ORVESSA_STACKS_SLEEPER}, "/", {"ORVESSA_TEST_TIME_LIMIT=32"}, log, &run));
    std::string output;
    // Bounded generously only to prove that the watchdog comes at all.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (std::chrono::steady_clock::now() < deadline &&
           output.find("end of stacks of the test") == std::string::npos &&
           output.find("no stacks of the test") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        output = ReadProgramLog(run);
    }
    KillProgram(&run);
    unlink(log.c_str());
    EXPECT_NE(output.find("still running after 2 s"), std::string::npos) << output;
    ExpectStacksOrWhyNot(output, "the test", "SleepPastTheWatchdog");
}

}  // namespace
