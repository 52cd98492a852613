// Starts a private Xvfb for a test, on a display number the server picks
// itself (-displayfd), so tests never depend on a display left running.
#pragma once

#include <string>
#include <sys/types.h>

struct XvfbServer {
    pid_t pid;            // 0 when none runs
    int display;          // the number after the colon
    std::string name;     // ":N"
    std::string logPath;  // the server's output while it runs (a temp file)
    std::string failure;  // after a failed start: why, with the end of its output
};

// screen is "WIDTHxHEIGHTxDEPTH", e.g. "800x600x24". Sets DISPLAY to the new
// server when setDisplay is true. False when Xvfb could not be started, and
// server->failure then says why.
bool StartXvfb(const char* screen, XvfbServer* server, bool setDisplay = true);
// Ends the server (killed, and said so, when SIGTERM does not end it within
// a bound) and removes its log.
void StopXvfb(XvfbServer* server);
