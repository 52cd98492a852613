// Reading the start-up probe's log: one line per marked call, its time,
// thread, name and detail.
#include "bench/probe_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>


// The probe's lines, on the harness's clock from start.
std::vector<ProbeEvent> ReadProbeLog(const std::string& path, std::chrono::steady_clock::time_point start)
{
    std::vector<ProbeEvent> events;
    FILE* stream = fopen(path.c_str(), "r");
    if (!stream) {
        return events;
    }
    long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    char line[600];
    while (fgets(line, sizeof line, stream)) {
        long long ns = 0;
        long thread = 0;
        char name[128] = "";
        int used = 0;
        if (sscanf(line, "%lld %ld %127s %n", &ns, &thread, name, &used) < 3) {
            continue;
        }
        std::string detail = line + used;
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) {
            detail.pop_back();
        }
        events.push_back({double(ns - startNs) / 1e6, thread, name, detail});
    }
    fclose(stream);
    return events;
}

// The first event of that name at or after index from (and, when given,
// whose detail starts with detail); -1 when there is none.
int FindEvent(const std::vector<ProbeEvent>& events, const char* name, int from, const char* detail)
{
    for (size_t index = size_t(std::max(from, 0)); index < events.size(); ++index) {
        if (events[index].name == name &&
            (!detail || events[index].detail.compare(0, strlen(detail), detail) == 0)) {
            return int(index);
        }
    }
    return -1;
}

// Frames per second over the watched span, from the probe's count of every
// tenth swap; -1 when the span saw fewer than two of them.
double FramesPerSecond(const std::vector<ProbeEvent>& events, double fromMs, double toMs)
{
    double firstMs = -1;
    double lastMs = -1;
    long firstFrame = 0;
    long lastFrame = 0;
    for (const ProbeEvent& event : events) {
        if (event.name != "swap.exit" || event.ms < fromMs || event.ms > toMs) {
            continue;
        }
        long frame = atol(event.detail.c_str());
        if (firstMs < 0) {
            firstMs = event.ms;
            firstFrame = frame;
        }
        lastMs = event.ms;
        lastFrame = frame;
    }
    if (lastMs <= firstMs) {
        return -1;
    }
    return double(lastFrame - firstFrame) * 1000.0 / (lastMs - firstMs);
}
