// A window manager on a test's Xvfb, as a desktop has one: openbox with a
// configuration of the harness's own, nothing read from the user's home.
#pragma once

#include <string>

#include "harness/process.h"

struct WindowManagerRun {
    ProgramRun run;
    std::string folder;  // its home, configuration and log
};

// Writes a configuration into folder (which must exist), starts openbox on
// the display with HOME and the XDG folders inside folder, and waits until
// it manages the screen (_NET_SUPPORTING_WM_CHECK on the root window). False
// when it did not start or did not take the screen within a generous bound.
bool StartWindowManager(const std::string& display, const std::string& folder, WindowManagerRun* manager);
// Ends it (if it runs) and reaps it.
void StopWindowManager(WindowManagerRun* manager);
