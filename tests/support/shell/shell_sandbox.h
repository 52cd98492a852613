// For in-process tests of the shell: a private Xvfb of the given screen as
// DISPLAY, a sample folder as the current directory, and a white ScreenBuffer.
#pragma once

#include <string>

#include "harness/xvfb.h"

struct ShellSandbox {
    XvfbServer server;
    std::string folder;
};

// False when the Xvfb, the folder or the change into it failed.
bool EnterShellSandbox(const char* screen, const char* sampleDir, ShellSandbox* sandbox);
// Frees the buffer, removes the folder and stops the Xvfb.
void LeaveShellSandbox(ShellSandbox* sandbox);
