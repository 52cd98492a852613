// Wine's environment, prefixes and server for the harness's Wine runs, all
// through the harness's one way of starting a process.
#include "harness/wine.h"

#include <chrono>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// A server command or a registry write ends in well under a second; a
// prefix's first boot takes about six on an idle machine.
static const int COMMAND_WAIT_MS = 30000;
static const int BOOT_WAIT_MS = 180000;

static const char* const READY_MARK = "/.orvessa-ready";
static const char* const HOLD_LOCK = "/.orvessa-test-lock";

std::vector<std::string> WineEnvironment(const WineSetup& setup)
{
    return {"DISPLAY=" + setup.display, "WINEPREFIX=" + setup.prefix, "WINEDEBUG=" + setup.debug,
            "LC_ALL=" + setup.locale, "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d", "WINEARCH=win64"};
}

bool StartWineProgram(const WineSetup& setup, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& logPath, ProgramRun* run)
{
    std::vector<std::string> command = {"wine"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return StartProgram(command, folder, WineEnvironment(setup), logPath, run);
}

// The loader's words for a process whose address space it could not lay out
// (an address it must have, such as the shared user data page's, taken).
bool WineLoaderFailed(const ProgramRun& run)
{
    if (run.pid != 0 || run.exitStatus != 1) {
        return false;
    }
    std::string output = ReadProgramLog(run);
    return output.find("err:virtual:") != std::string::npos &&
           output.find("failed to map") != std::string::npos;
}

int RunWineCommand(const WineSetup& setup, const std::vector<std::string>& arguments, int timeoutMs)
{
    ProgramRun run = {};
    if (!StartProgram(arguments, "/", WineEnvironment(setup), "/dev/null", &run)) {
        return -2;
    }
    if (!WaitForProgramExit(&run, timeoutMs)) {
        KillProgram(&run);
        return -2;
    }
    return run.exitStatus;
}

bool KeepWineServer(const WineSetup& setup)
{
    return RunWineCommand(setup, {"wineserver", "-p"}, COMMAND_WAIT_MS) == 0;
}

// -k fails when no server runs, which is as good as ended; -w then waits
// for a server still on its way out.
bool EndWineServer(const WineSetup& setup)
{
    RunWineCommand(setup, {"wineserver", "-k"}, COMMAND_WAIT_MS);
    return RunWineCommand(setup, {"wineserver", "-w"}, COMMAND_WAIT_MS) == 0;
}

static bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool PrepareWinePrefix(const WineSetup& setup)
{
    if (Exists(setup.prefix + READY_MARK)) {
        return true;
    }
    if (RunWineCommand(setup, {"rm", "-rf", setup.prefix}, COMMAND_WAIT_MS) != 0 ||
        RunWineCommand(setup, {"wineboot", "-i"}, BOOT_WAIT_MS) != 0 ||
        RunWineCommand(setup,
                       {"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"},
                       COMMAND_WAIT_MS) != 0 ||
        RunWineCommand(setup,
                       {"wine", "reg", "add", "HKCU\\Control Panel\\Desktop\\WindowMetrics", "/v",
                        "CaptionHeight", "/d", "18", "/f"},
                       COMMAND_WAIT_MS) != 0 ||
        !EndWineServer(setup)) {
        return false;
    }
    int mark = open((setup.prefix + READY_MARK).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark < 0) {
        return false;
    }
    close(mark);
    return true;
}

bool CopyWinePrefix(const std::string& from, const std::string& to)
{
    WineSetup none;
    return Exists(from + READY_MARK) && RunWineCommand(none, {"rm", "-rf", to}, COMMAND_WAIT_MS) == 0 &&
           RunWineCommand(none, {"cp", "-a", from, to}, BOOT_WAIT_MS) == 0;
}

std::vector<std::string> WinePrefixList(const char* list, const std::string& fallback)
{
    std::vector<std::string> prefixes;
    std::stringstream entries(list ? list : "");
    std::string prefix;
    while (std::getline(entries, prefix, ':')) {
        if (!prefix.empty()) {
            prefixes.push_back(prefix);
        }
    }
    if (prefixes.empty()) {
        prefixes.push_back(fallback);
    }
    return prefixes;
}

// A prefix has one server, which keeps the display it started on, so two
// runs on their own displays cannot share one. The lock's descriptor stays
// open: the hold ends with the process.
std::string HoldFreeWinePrefix(const std::vector<std::string>& prefixes, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        for (const std::string& prefix : prefixes) {
            int lock = open((prefix + HOLD_LOCK).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) {
                return prefix;
            }
            if (lock >= 0) {
                close(lock);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::string();
}
