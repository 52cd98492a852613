// Stacks through gdb in batch mode, started through the harness's one
// process start, its output copied to standard output.
#include "harness/stacks.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "harness/process.h"

// gdb attaches and walks a few dozen threads in a second or two; a loaded
// machine may take many times that.
static const int GDB_WAIT_MS = 60000;

static std::atomic<pid_t> watchedProgram(0);

// Why gdb gave nothing, from what it wrote.
static std::string WhyNoStacks(const std::string& output, const ProgramRun& gdb)
{
    if (gdb.exitStatus == 127) {
        return "gdb is not installed";
    }
    if (output.find("ptrace: Operation not permitted") != std::string::npos) {
        return "ptrace refused: as a user other than root, allow it with "
               "'sysctl kernel.yama.ptrace_scope=0'";
    }
    if (output.find("No such process") != std::string::npos) {
        return "the process has already ended";
    }
    return "gdb found no threads";
}

void DumpStacks(pid_t pid, const char* who)
{
    char logPath[] = "/tmp/orvessa-stacks-XXXXXX";
    int log = mkstemp(logPath);
    if (log < 0) {
        printf("== no stacks of %s (pid %d): no file for gdb's output\n", who, int(pid));
        return;
    }
    close(log);
    ProgramRun gdb = {};
    bool ran = StartProgram({"gdb", "-nx", "-batch", "-p", std::to_string(pid), "-ex", "thread apply all bt"},
                            // gdb is no test subject: no sanitizer runtime of the suite's.
                            "/", {"LD_PRELOAD="}, logPath, &gdb) &&
               WaitForProgramExit(&gdb, GDB_WAIT_MS);
    KillProgram(&gdb);
    std::string output = ReadProgramLog(gdb);
    unlink(logPath);
    if (!ran || output.find("Thread ") == std::string::npos || output.find("#0") == std::string::npos) {
        printf("== no stacks of %s (pid %d): %s\n", who, int(pid),
               ran ? WhyNoStacks(output, gdb).c_str() : "gdb did not finish");
    } else {
        printf("== stacks of %s (pid %d):\n%s== end of stacks of %s\n", who, int(pid), output.c_str(), who);
    }
    fflush(stdout);
}

// A process may be traced by its own child only where the kernel is told so
// (Yama's default scope lets a process trace its descendants alone).
void DumpOwnStacks()
{
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    DumpStacks(getpid(), "the test");
}

void WatchProgram(pid_t pid)
{
    watchedProgram = pid;
}

void StartStackWatchdog(int afterSeconds)
{
    static std::atomic<bool> started(false);
    if (afterSeconds <= 0 || started.exchange(true)) {
        return;
    }
    std::thread([afterSeconds] {
        std::this_thread::sleep_for(std::chrono::seconds(afterSeconds));
        printf("== still running after %d s, close to the time limit: where it stands\n", afterSeconds);
        pid_t program = watchedProgram;
        if (program > 0 && kill(program, 0) == 0) {
            DumpStacks(program, "the program");
        }
        DumpOwnStacks();
    }).detach();
}
