// Where the start-up time goes, step by step, read from a probed run's
// events (bench/probe_log.h) and added as figures (bench/figures.h):
// "step_..._ms" for the program, "bare_step_..._ms" for the bare window.
#pragma once

#include <vector>

#include "bench/probe_log.h"

// The program's steps, from its events and the time its first image was
// seen; false (and nothing added) when an expected call is missing.
bool AddProgramSteps(const std::vector<ProbeEvent>& events, double seenMs);
// The bare window's steps: its process start, SDL, the (shown) window, the
// context and the first frame.
bool AddBareSteps(const std::vector<ProbeEvent>& events, double seenMs);
