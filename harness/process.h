// A program started as a child process: its arguments, working folder and
// extra environment, its output in a log file, and its exit status once it
// ends (or once it is ended).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramRun {
    pid_t pid;       // 0 once reaped
    int exitStatus;  // valid once reaped; -1 when killed by a signal
    std::string logPath;  // empty: the output went to this process's own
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
// Ends a program still running (a run that failed half-way) and reaps it.
void KillProgram(ProgramRun* run);
// What the program wrote to its log, for a failure's explanation.
std::string ReadProgramLog(const ProgramRun& run);
