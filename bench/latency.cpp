// Latencies a person feels, measured on the real program in a private Xvfb
// and on the bare SDL OpenGL window beside it: start to the first image on
// screen, a key press to the other image, a close request to the process's
// exit, and resident memory. Then, in rounds of their own with the start-up
// probe preloaded, where the start-up time goes step by step, and the frame
// rate and CPU cores of the free-running loop; and, when the Windows build
// is named, its start, close, frames shown and cores under Wine. This file
// holds the rounds; what they read comes from /proc (proc_readers), the
// probe's log (probe_log, startup_steps) and the X server (window_watch).
// Prints "FIGURE name value" lines, each the median of the rounds.
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/figures.h"
#include "bench/probe_log.h"
#include "bench/proc_readers.h"
#include "bench/startup_steps.h"
#include "bench/window_watch.h"
#include "harness/process.h"
#include "harness/wine.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "harness/xvfb.h"
#include "files/names.h"
#include "tools/sample_data.h"

typedef std::chrono::steady_clock Clock;

static const char* BARE_TITLE = "Orvessa bare window";
static const unsigned char BARE_COLOUR[3] = {255, 0, 255};
// The quad must show a good part of its signature rectangle to count.
static const int SIGNATURE_PIXELS = 2000;
// The bare window counts once most of it is its colour.
static const int BARE_PIXELS = 100000;
// How long the free-running loop is watched for its frame rate and cores,
// after a settling time once the first image is up.
static const int SETTLE_MS = 300;
static const int WATCH_MS = 1000;

// Starts the program in the data folder on the bench's display; its output
// stays the bench's own. With a probe log, the start-up probe is preloaded
// and writes there.
static ProgramRun StartMeasured(const char* program, const char* folder, const XvfbServer& server,
                                const std::string& probeLog = "")
{
    ProgramRun run = {};
    std::vector<std::string> environment = {"DISPLAY=" + server.name};
    if (!probeLog.empty()) {
        environment.push_back(std::string("LD_PRELOAD=") + STARTUP_PROBE_LIBRARY);
        environment.push_back("STARTUP_PROBE_LOG=" + probeLog);
    }
    StartProgram({program}, folder, environment, "", &run);
    return run;
}

// One timed round of the program: start, key press, memory, close.
static bool MeasureProgram(Display* display, const char* folder, const XvfbServer& server, int round)
{
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = StartMeasured(ORVESSA_BINARY, folder, server);
    double first = WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[0], SIGNATURE_PIXELS, start,
                                 30000, &window);
    Clock::time_point pressed = Clock::now();
    TapKey(display, XK_space);
    double lastOld = 0;
    double key = first < 0 ? -1
                           : WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[1], SIGNATURE_PIXELS,
                                           pressed, 30000, &window, SAMPLE_SIGNATURE[0], &lastOld);
    long peak = PeakResidentKiB(program.pid);
    long anonymous = AnonymousKiB(program.pid);
    long driver = DriverCodeKiB(program.pid);
    double closed = CloseAndWait(display, window, &program);
    if (first < 0 || key < 0 || closed < 0 || program.exitStatus != 0) {
        fprintf(stderr, "latency: round %d of orvessa failed (first %.0f, key %.0f, close %.0f)\n",
                round, first, key, closed);
        KillProgram(&program);
        return false;
    }
    AddFigure("start_to_first_image_ms", first);
    AddFigure("key_to_new_image_ms", key);
    AddFigure("key_to_last_old_image_ms", lastOld);
    AddFigure("close_to_exit_ms", closed);
    AddFigure("peak_rss_kib", double(peak));
    AddFigure("anonymous_kib", double(anonymous));
    AddFigure("driver_code_kib", double(driver));
    return true;
}

// One timed round of the bare window: start, memory, close.
static bool MeasureBare(Display* display, const char* folder, const XvfbServer& server, int round)
{
    Window bare = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = StartMeasured(BARE_WINDOW_BINARY, folder, server);
    double first = WaitForColour(display, BARE_TITLE, BARE_COLOUR, BARE_PIXELS, start, 30000, &bare);
    long peak = PeakResidentKiB(program.pid);
    long anonymous = AnonymousKiB(program.pid);
    long driver = DriverCodeKiB(program.pid);
    double closed = CloseAndWait(display, bare, &program);
    if (first < 0 || closed < 0) {
        fprintf(stderr, "latency: round %d of the bare window failed\n", round);
        KillProgram(&program);
        return false;
    }
    AddFigure("bare_start_to_first_swap_ms", first);
    AddFigure("bare_close_to_exit_ms", closed);
    AddFigure("bare_peak_rss_kib", double(peak));
    AddFigure("bare_anonymous_kib", double(anonymous));
    AddFigure("bare_driver_code_kib", double(driver));
    return true;
}

// A round with the probe preloaded: the start-up steps, then the frame
// rate and the cores of the program and of the X server while it runs free.
static bool MeasureProbed(Display* display, const char* folder, const XvfbServer& server, int round,
                          bool bare)
{
    const char* title = bare ? BARE_TITLE : WINDOW_TITLE;
    const unsigned char* colour = bare ? BARE_COLOUR : SAMPLE_SIGNATURE[0];
    int minimum = bare ? BARE_PIXELS : SIGNATURE_PIXELS;
    std::string prefix = bare ? "bare_" : "";
    std::string log = std::string(folder) + "/probe-" + std::to_string(round) + (bare ? "-bare" : "") + ".log";
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = StartMeasured(bare ? BARE_WINDOW_BINARY : ORVESSA_BINARY, folder, server, log);
    double first = WaitForColour(display, title, colour, minimum, start, 30000, &window);
    std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
    double fromMs = MillisecondsSince(start);
    double programCpu = CpuSecondsOf(program.pid);
    double serverCpu = CpuSecondsOf(server.pid);
    double shownFps = first < 0 ? -1 : FramesShownPerSecond(display, window, WATCH_MS);
    double toMs = MillisecondsSince(start);
    double programCores = (CpuSecondsOf(program.pid) - programCpu) * 1000.0 / (toMs - fromMs);
    double serverCores = (CpuSecondsOf(server.pid) - serverCpu) * 1000.0 / (toMs - fromMs);
    double closed = first < 0 ? -1 : CloseAndWait(display, window, &program);
    std::vector<ProbeEvent> events = ReadProbeLog(log, start);
    if (getenv("LATENCY_KEEP_LOGS") == nullptr) {
        unlink(log.c_str());
    }
    double fps = FramesPerSecond(events, fromMs, toMs);
    // The steps are added last, so that a failed round leaves no figures behind.
    bool stepsFound = first >= 0 && closed >= 0 && fps >= 0 &&
                      (bare ? AddBareSteps(events, first) : AddProgramSteps(events, first));
    if (first < 0 || closed < 0 || !stepsFound || fps < 0) {
        fprintf(stderr, "latency: probed round %d of %s failed (first %.0f, close %.0f, fps %.0f, steps %s)\n",
                round, bare ? "the bare window" : "orvessa", first, closed, fps, stepsFound ? "found" : "missing");
        KillProgram(&program);
        return false;
    }
    AddFigure(prefix + "fps", fps);
    if (shownFps >= 0) {
        AddFigure(prefix + "shown_fps", shownFps);
    }
    AddFigure(prefix + "cores", programCores);
    AddFigure(prefix + "xvfb_cores", serverCores);
    return true;
}

// The Windows build under Wine, when ORVESSA_BENCH_WINE_EXE names it, in the
// prefix ORVESSA_BENCH_WINE_PREFIX names, on the bench's display.
static WineSetup BenchWineSetup(const XvfbServer& server)
{
    WineSetup setup;
    setup.prefix = getenv("ORVESSA_BENCH_WINE_PREFIX");
    setup.display = server.name;
    return setup;
}

// The same start to first image and close to exit as the Linux build's,
// and the frames shown and the cores used while it runs free.
static bool MeasureWine(Display* display, const char* folder, const XvfbServer& server, int round)
{
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = {};
    StartWineProgram(BenchWineSetup(server), {getenv("ORVESSA_BENCH_WINE_EXE")}, folder, "", &program);
    double first = WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[0], SIGNATURE_PIXELS, start, 30000,
                                 &window);
    std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
    Clock::time_point from = Clock::now();
    double cpu = CpuSecondsOf(program.pid);
    double shownFps = first < 0 ? -1 : FramesShownPerSecond(display, window, WATCH_MS);
    double cores = (CpuSecondsOf(program.pid) - cpu) * 1000.0 / MillisecondsSince(from);
    double closed = first < 0 ? -1 : CloseAndWait(display, window, &program);
    if (first < 0 || closed < 0 || cpu < 0) {
        fprintf(stderr, "latency: round %d under Wine failed (first %.0f, close %.0f)\n", round, first, closed);
        KillProgram(&program);
        return false;
    }
    AddFigure("wine_start_to_first_image_ms", first);
    AddFigure("wine_close_to_exit_ms", closed);
    AddFigure("wine_cores", cores);
    if (shownFps >= 0) {
        AddFigure("wine_shown_fps", shownFps);
    }
    return true;
}

// A measurement that fails (a slow spell of a shared machine, a window not
// seen in time) is tried again a few times before the bench gives up, so
// that one bad moment does not throw away the others.
static bool MeasureWithRetries(bool (*measure)(Display*, const char*, const XvfbServer&, int), Display* display,
                               const char* folder, const XvfbServer& server, int round)
{
    const int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (measure(display, folder, server, round)) {
            return true;
        }
    }
    return false;
}

static bool MeasureProbedProgram(Display* display, const char* folder, const XvfbServer& server, int round)
{
    return MeasureProbed(display, folder, server, round, false);
}

static bool MeasureProbedBare(Display* display, const char* folder, const XvfbServer& server, int round)
{
    return MeasureProbed(display, folder, server, round, true);
}

// Each round measures the program and the bare window one after the other,
// so that a slow spell of the machine falls on both.
static bool MeasureLinuxRounds(Display* display, const char* folder, const XvfbServer& server, int rounds)
{
    bool (*const measures[])(Display*, const char*, const XvfbServer&, int) = {
        MeasureProgram, MeasureBare, MeasureProbedProgram, MeasureProbedBare};
    for (int round = 0; round < rounds; ++round) {
        for (auto measure : measures) {
            if (!MeasureWithRetries(measure, display, folder, server, round)) {
                return false;
            }
        }
    }
    return true;
}

// Wine's server is kept running across the rounds, as a user's session
// keeps it, so that each round times the program and not the server's start.
static bool MeasureWineRounds(Display* display, const char* folder, const XvfbServer& server, int rounds)
{
    WineSetup setup = BenchWineSetup(server);
    if (!PrepareWinePrefix(setup) || !KeepWineServer(setup)) {
        fprintf(stderr, "latency: no Wine prefix or server in %s\n", setup.prefix.c_str());
        return false;
    }
    bool measured = true;
    for (int round = 0; round < rounds && measured; ++round) {
        measured = MeasureWithRetries(MeasureWine, display, folder, server, round);
    }
    EndWineServer(setup);
    return measured;
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 7;
    XvfbServer server;
    if (!StartXvfb("1024x768x24", &server)) {
        fprintf(stderr, "latency: %s\n", server.failure.c_str());
        return 1;
    }
    Display* display = OpenDriverDisplay(server.name.c_str());
    char folder[] = "/tmp/orvessa-latency-XXXXXX";
    if (!display || !mkdtemp(folder) || !WriteSampleDataFolder((std::string(folder) + "/data").c_str())) {
        fprintf(stderr, "latency: no display or data folder\n");
        return 1;
    }
    bool wine = getenv("ORVESSA_BENCH_WINE_EXE") && getenv("ORVESSA_BENCH_WINE_PREFIX");
    bool measured = MeasureLinuxRounds(display, folder, server, rounds) &&
                    (!wine || MeasureWineRounds(display, folder, server, rounds));
    XCloseDisplay(display);
    StopXvfb(&server);
    if (!measured) {
        return 1;
    }
    PrintFigureMedians();
    return 0;
}
