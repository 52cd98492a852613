// weston started through the harness's one process start, its display read
// from its log.
#include "harness/weston.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// weston is up in well under a second on an idle machine.
static const int START_WAIT_MS = 20000;
static const char* const LISTENING = "xserver listening on display ";

// The display (":N") weston's log announces, or "".
static std::string AnnouncedDisplay(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line;
    while (std::getline(log, line)) {
        size_t at = line.find(LISTENING);
        if (at != std::string::npos) {
            return line.substr(at + strlen(LISTENING));
        }
    }
    return "";
}

// A socket name no other weston of this machine uses.
static std::string SocketName()
{
    static int started = 0;
    return "orvessa-" + std::to_string(getpid()) + "-" + std::to_string(++started);
}

bool StartWeston(const std::string& folder, int width, int height, WestonRun* weston, std::string* why)
{
    weston->run = ProgramRun{0, -1, ""};
    weston->runtimeFolder = folder + "/xdg-runtime";
    weston->logPath = folder + "/weston.log";
    weston->display.clear();
    if (mkdir(weston->runtimeFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "no runtime folder " + weston->runtimeFolder;
        return false;
    }
    // Wayland refuses a runtime folder others may read.
    chmod(weston->runtimeFolder.c_str(), 0700);
    std::vector<std::string> arguments = {"weston", "--backend=headless-backend.so", "--xwayland",
                                          "--socket=" + SocketName(),
                                          "--width=" + std::to_string(width),
                                          "--height=" + std::to_string(height), "--idle-time=0",
                                          "--log=" + weston->logPath};
    // The sanitizer runtime the suite may preload is for the program, not
    // for weston or the XWayland it starts, whose own leaks would end them.
    if (!StartProgram(arguments, folder, {"XDG_RUNTIME_DIR=" + weston->runtimeFolder, "LD_PRELOAD="},
                      folder + "/weston.out", &weston->run)) {
        *why = "weston could not be started";
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_WAIT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string number = AnnouncedDisplay(weston->logPath);
        if (!number.empty()) {
            weston->display = number;
            return true;
        }
        if (WaitForProgramExit(&weston->run, 0)) {
            *why = "weston ended with " + std::to_string(weston->run.exitStatus) + ": " +
                   ReadProgramLog(weston->run);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *why = "weston's log never named XWayland's display";
    return false;
}

// SIGTERM lets weston end XWayland and its shell itself; one that does not
// end within a bound is killed.
void StopWeston(WestonRun* weston)
{
    if (weston->run.pid > 0) {
        SignalProgram(weston->run, SIGTERM);
        if (!WaitForProgramExit(&weston->run, 10000)) {
            KillProgram(&weston->run);
        }
    }
    weston->display.clear();
}
