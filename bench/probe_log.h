// The start-up probe's log (bench/startup_probe.cpp writes it): its events
// on the harness's clock, looked up by name, and the frame rate its swap
// counts give.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProbeEvent {
    double ms;  // since the harness started the process
    long thread;
    std::string name;
    std::string detail;
};

// The log's lines as events, their times in ms since start; empty when
// there is no log.
std::vector<ProbeEvent> ReadProbeLog(const std::string& path, std::chrono::steady_clock::time_point start);
// The first event of that name at or after index from (and, when given,
// whose detail starts with detail); -1 when there is none.
int FindEvent(const std::vector<ProbeEvent>& events, const char* name, int from, const char* detail = nullptr);
// Frames per second between fromMs and toMs, from the probe's count of
// every tenth swap; -1 when the span saw fewer than two of them.
double FramesPerSecond(const std::vector<ProbeEvent>& events, double fromMs, double toMs);
