// The program's window watched from the X server, for the latency bench:
// the time until it shows a colour, the frames it shows a second, and a
// close request timed to the process's exit.
#pragma once

#include <X11/Xlib.h>

#include <chrono>

#include "harness/process.h"

double MillisecondsSince(std::chrono::steady_clock::time_point start);

// Polls the titled window's picture (*found, looked up by title while it is
// 0) until colour covers at least minimum pixels; the time in ms from
// start, or -1 after the deadline. With oldColour, *lastOldMs is the last
// time that colour was still seen: the quad swings out of the window for
// part of each turn, so a change that happens meanwhile is only seen when
// it swings back, and the true moment lies between the two times.
double WaitForColour(Display* display, const char* title, const unsigned char* colour, int minimum,
                     std::chrono::steady_clock::time_point start, double deadlineMs, Window* found,
                     const unsigned char* oldColour = nullptr, double* lastOldMs = nullptr);
// Frames shown per second over ms, counted at the X server as damage
// reports on the window; -1 without the damage extension.
double FramesShownPerSecond(Display* display, Window window, int ms);
// Sends the close request and waits for the process; ms to its exit, or -1
// (and the process killed) when it has not ended within 20 s.
double CloseAndWait(Display* display, Window window, ProgramRun* run);
