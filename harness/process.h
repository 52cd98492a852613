// A program started as a child process: its arguments, working folder and
// extra environment, its output in a log file, and its exit status, peak
// memory and CPU time once it ends (or once it is ended).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramRun {
    pid_t pid;       // 0 once reaped
    int exitStatus;  // valid once reaped; -1 when killed by a signal
    std::string logPath;  // empty: the output went to this process's own
    long peakResidentKb = 0;  // once reaped: the most memory it held resident, in KiB
    double cpuMs = 0;         // once reaped: its user + system CPU time, all its threads, in ms
    pid_t heldThread = 0;     // a thread of it held stopped by HoldNewestThread, 0 if none
};

// Starts arguments[0] (a path, or a name looked up on PATH, such as "wine")
// with the rest as its arguments, in folder, with this process's
// environment plus each "NAME=value" of environment (DISPLAY, WINEPREFIX,
// ...). Its standard input is /dev/null; standard output and error go to
// logPath, or stay this process's when logPath is empty.
bool StartProgram(const std::vector<std::string>& arguments, const std::string& folder,
                  const std::vector<std::string>& environment, const std::string& logPath,
                  ProgramRun* run);
// True once the program has ended, within timeoutMs; run->exitStatus then
// holds its status. Looks often enough to time an exit to a fraction of a
// millisecond.
bool WaitForProgramExit(ProgramRun* run, int timeoutMs);
// Sends the signal (SIGINT, SIGTERM, ...) to a program still running.
bool SignalProgram(const ProgramRun& run, int signal);
// Stops the thread the running program started last, where it is, until the
// program ends, as a thread stuck in the kernel would be: it never returns
// and cannot be waited for, and the rest of the program runs on. It is
// traced to hold it, so the waits above reap it too. False when there is no
// thread besides the main one or it could not be stopped.
bool HoldNewestThread(ProgramRun* run);
// Ends a program still running (a run that failed half-way) and reaps it.
void KillProgram(ProgramRun* run);
// What the program wrote to its log, for a failure's explanation.
std::string ReadProgramLog(const ProgramRun& run);
