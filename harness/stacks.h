// Where a hang stands: the stacks of every thread of a process, written to
// standard output (the test's output) by gdb before anything is killed, and a
// watchdog that writes them before a test runner's time limit ends a test.
#pragma once

#include <sys/types.h>

// Writes the stacks of every thread of pid under a heading naming who; when
// they cannot be had (no gdb, ptrace refused), one line saying why instead.
// Bounded: a gdb that does not finish is ended.
void DumpStacks(pid_t pid, const char* who);
// The same for this process itself.
void DumpOwnStacks();

// The program a hang would most likely be in, for the watchdog; 0: none.
void WatchProgram(pid_t pid);
// Starts (once) a thread that, afterSeconds from now, writes this process's
// stacks and the watched program's: a test that runs that long is about to
// be killed by its runner, which leaves no trace of where it hung.
void StartStackWatchdog(int afterSeconds);
