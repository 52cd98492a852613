// Starts a private Xvfb for a test, on a display number the server picks
// itself (-displayfd), so tests never depend on a display left running.
#pragma once

#include <string>
#include <sys/types.h>

struct XvfbServer {
    pid_t pid;
    int display;          // the number after the colon
    std::string name;     // ":N"
};

// screen is "WIDTHxHEIGHTxDEPTH", e.g. "800x600x24". Sets DISPLAY to the new
// server when setDisplay is true. False when Xvfb could not be started.
bool StartXvfb(const char* screen, XvfbServer* server, bool setDisplay = true);
void StopXvfb(XvfbServer* server);
