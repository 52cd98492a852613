// A Wayland desktop for a test: weston on its headless backend with XWayland,
// so that an X program runs as a client of XWayland as it does on a Wayland
// session, with nothing read from or written to the user's session.
#pragma once

#include <string>

#include "harness/process.h"

struct WestonRun {
    ProgramRun run;
    std::string runtimeFolder;  // its private XDG_RUNTIME_DIR
    std::string logPath;        // weston's own log
    std::string display;        // ":N", XWayland's display
};

// Starts weston with an output of width x height and XWayland, its
// XDG_RUNTIME_DIR a new folder (mode 0700) inside folder, and waits until
// its log says on which display XWayland listens. False, with the cause in
// *why, when it did not within a generous bound.
bool StartWeston(const std::string& folder, int width, int height, WestonRun* weston, std::string* why);
// Ends it and everything it started (XWayland, its shell), and reaps it.
void StopWeston(WestonRun* weston);
