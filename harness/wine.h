// Windows programs under Wine driven from outside: the environment every Wine
// process of a run gets, the prefixes it runs in (made, copied, held), and
// the prefix's server (kept running, ended, waited for).
#pragma once

#include <string>
#include <vector>

#include "harness/process.h"

// Where and how a Wine process runs: its prefix, its X display (":N"), its
// debug channels (WINEDEBUG; the default keeps standard error quiet but
// for the loader's errors, which WineLoaderFailed reads; e.g. "err+all" or
// "+seh,+process" to see more of why a start failed) and its locale (LC_ALL).
// Wine reads the arguments and the Linux file names it is given in the
// locale's character set: only a UTF-8 one passes a name in any script.
struct WineSetup {
    std::string prefix;
    std::string display;
    std::string debug = "-all,err+virtual";
    std::string locale = "C.UTF-8";
};

// DISPLAY, WINEPREFIX, WINEDEBUG and LC_ALL of the setup, no Mono or Gecko
// installer, and no debugger for a crashing program to wait in (it ends
// instead).
std::vector<std::string> WineEnvironment(const WineSetup& setup);

// Starts arguments (a Windows exe and its arguments) under Wine in folder,
// its output (and Wine's) into logPath ("" keeps this process's).
bool StartWineProgram(const WineSetup& setup, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& logPath, ProgramRun* run);
// Whether the run ended with status 1 because Wine's loader could not lay
// out the new process (it says "failed to map the shared user data" when
// the address it needs was already taken): the Windows program never ran,
// so it had no chance to show a box. Seen about once in 300 starts here;
// such a start may be tried again.
bool WineLoaderFailed(const ProgramRun& run);

// Runs a Wine command (wineserver, wineboot, wine reg ...) to its end; its
// exit status, or -2 when it did not end within timeoutMs (it is then killed).
int RunWineCommand(const WineSetup& setup, const std::vector<std::string>& arguments, int timeoutMs);

// Starts the prefix's server and keeps it running until EndWineServer, so
// that each program start does not wait for the last one's server to end.
bool KeepWineServer(const WineSetup& setup);
// Ends the prefix's server and everything it runs, and waits until it is
// gone. A server keeps the display it started on: end it before the prefix
// is used on another display.
bool EndWineServer(const WineSetup& setup);

// Makes a prefix where there is none ready (wineboot, then Managed=N: Wine
// draws its own frames, so that hiding or destroying a window without a
// window manager takes milliseconds, not two seconds; and a caption 18
// pixels high on every Wine, as the tests measure frames by it, where
// Wine 10's default is 25). Marks it ready.
bool PrepareWinePrefix(const WineSetup& setup);
// Replaces to with a fresh copy of the ready prefix from, so that programs
// on other displays can run side by side.
bool CopyWinePrefix(const std::string& from, const std::string& to);

// The prefixes of a ':'-separated list (empty entries skipped); fallback
// alone when the list names none.
std::vector<std::string> WinePrefixList(const char* list, const std::string& fallback);
// One of the prefixes that no other process holds, held (by a lock file in
// it) until this process ends; waits up to timeoutMs for one to be free.
// Empty when none came free.
std::string HoldFreeWinePrefix(const std::vector<std::string>& prefixes, int timeoutMs);
