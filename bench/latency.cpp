// Latencies a person feels, measured on the real program in a private Xvfb
// and on the bare SDL OpenGL window beside it: start to the first image on
// screen, a key press to the other image, a close request to the process's
// exit, and peak resident memory. Prints "FIGURE name value" lines (medians).
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/winmain.h"
#include "harness/capture.h"
#include "harness/colours.h"
#include "harness/process.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "harness/xvfb.h"
#include "tools/sample_data.h"

typedef std::chrono::steady_clock Clock;

static const char* BARE_TITLE = "Orvessa bare window";
static const unsigned char BARE_COLOUR[3] = {255, 0, 255};
// The 24-bit screen shows colours exactly; a small distance allows for filtering.
static const int colourTolerance = 12;

static double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Pixels of the capture within a small distance of colour.
static int CountNear(const CapturedImage& image, const unsigned char* colour)
{
    return CountColour(image, colour, colourTolerance);
}

// Starts the program in the data folder on the bench's display; its output
// stays the bench's own.
static ProgramRun StartMeasured(const char* program, const char* folder, const XvfbServer& server)
{
    ProgramRun run = {0, -1, ""};
    StartProgram({program}, folder, {"DISPLAY=" + server.name}, "", &run);
    return run;
}

// Polls captures of the titled window until colour covers at least minimum
// pixels; the time in ms from start, or -1 after the deadline. With
// oldColour, *lastOldMs is the last time that colour was still seen: the
// quad swings out of the window for part of each turn, so a change that
// happens meanwhile is only seen when it swings back, and the true moment
// lies between the two times.
static double WaitForColour(Display* display, const char* title, const unsigned char* colour,
                            int minimum, Clock::time_point start, double deadlineMs, Window* found,
                            const unsigned char* oldColour = nullptr, double* lastOldMs = nullptr)
{
    while (MillisecondsSince(start) < deadlineMs) {
        if (*found == 0) {
            *found = FindWindowByTitle(display, title, 5);
        }
        CapturedImage image;
        if (*found != 0 && CaptureWindow(display, *found, &image)) {
            double now = MillisecondsSince(start);
            if (CountNear(image, colour) >= minimum) {
                return now;
            }
            if (oldColour && CountNear(image, oldColour) >= minimum) {
                *lastOldMs = now;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// A "Field:  N kB" line of a /proc file of the process, in KiB; -1 if absent.
static long ProcField(pid_t pid, const char* file, const char* field)
{
    std::string path = "/proc/" + std::to_string(pid) + "/" + file;
    FILE* stream = fopen(path.c_str(), "r");
    long value = -1;
    char line[256];
    size_t length = strlen(field);
    while (stream && fgets(line, sizeof line, stream)) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            value = atol(line + length + 1);
        }
    }
    if (stream) {
        fclose(stream);
    }
    return value;
}

static long PeakResidentKiB(pid_t pid)
{
    return ProcField(pid, "status", "VmHWM");
}

// The part of the resident memory that is the process's own (heap, stacks,
// buffers), without the shared libraries' code it has paged in.
static long AnonymousKiB(pid_t pid)
{
    return ProcField(pid, "smaps_rollup", "Anonymous");
}

// Sends the close request and waits for the process; ms to its exit, or -1
// (and the process killed) when it has not ended within 20 s.
static double CloseAndWait(Display* display, Window window, ProgramRun* run)
{
    Clock::time_point start = Clock::now();
    SendCloseRequest(display, window);
    if (WaitForProgramExit(run, 20000)) {
        return MillisecondsSince(start);
    }
    KillProgram(run);
    return -1;
}

static double Median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 7;
    XvfbServer server;
    if (!StartXvfb("1024x768x24", &server)) {
        fprintf(stderr, "latency: Xvfb did not start\n");
        return 1;
    }
    Display* display = OpenDriverDisplay(server.name.c_str());
    char folder[] = "/tmp/orvessa-latency-XXXXXX";
    if (!display || !mkdtemp(folder) ||
        !WriteSampleDataFolder((std::string(folder) + "/data").c_str())) {
        fprintf(stderr, "latency: no display or data folder\n");
        return 1;
    }
    // The quad must show a good part of its signature rectangle to count.
    const int signaturePixels = 2000;
    std::vector<double> startMs, keyMs, closeMs, bareStartMs, bareCloseMs, peakKiB, barePeakKiB;
    std::vector<double> anonymousKiB, bareAnonymousKiB, keyLastOldMs;
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
        Window window = 0;
        Clock::time_point start = Clock::now();
        ProgramRun program = StartMeasured(ORVESSA_BINARY, folder, server);
        double first = WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[0], signaturePixels,
                                     start, 30000, &window);
        Clock::time_point pressed = Clock::now();
        TapKey(display, XK_space);
        double lastOld = 0;
        double key = first < 0 ? -1
                               : WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[1],
                                               signaturePixels, pressed, 30000, &window,
                                               SAMPLE_SIGNATURE[0], &lastOld);
        long peak = PeakResidentKiB(program.pid);
        long anonymous = AnonymousKiB(program.pid);
        double closed = CloseAndWait(display, window, &program);
        if (first < 0 || key < 0 || closed < 0 || program.exitStatus != 0) {
            fprintf(stderr, "latency: run %d of orvessa failed (first %.0f, key %.0f, close %.0f)\n",
                    run, first, key, closed);
            failed = true;
            break;
        }
        startMs.push_back(first);
        keyMs.push_back(key);
        keyLastOldMs.push_back(lastOld);
        closeMs.push_back(closed);
        peakKiB.push_back(double(peak));
        anonymousKiB.push_back(double(anonymous));

        Window bare = 0;
        start = Clock::now();
        ProgramRun bareProgram = StartMeasured(BARE_WINDOW_BINARY, folder, server);
        double bareFirst = WaitForColour(display, BARE_TITLE, BARE_COLOUR, 100000, start, 30000, &bare);
        long barePeak = PeakResidentKiB(bareProgram.pid);
        long bareAnonymous = AnonymousKiB(bareProgram.pid);
        double bareClosed = CloseAndWait(display, bare, &bareProgram);
        if (bareFirst < 0 || bareClosed < 0) {
            fprintf(stderr, "latency: run %d of the bare window failed\n", run);
            failed = true;
            break;
        }
        bareStartMs.push_back(bareFirst);
        bareCloseMs.push_back(bareClosed);
        barePeakKiB.push_back(double(barePeak));
        bareAnonymousKiB.push_back(double(bareAnonymous));
    }
    XCloseDisplay(display);
    StopXvfb(&server);
    if (failed) {
        return 1;
    }
    printf("FIGURE start_to_first_image_ms %.1f\n", Median(startMs));
    printf("FIGURE bare_start_to_first_swap_ms %.1f\n", Median(bareStartMs));
    printf("FIGURE close_to_exit_ms %.1f\n", Median(closeMs));
    printf("FIGURE bare_close_to_exit_ms %.1f\n", Median(bareCloseMs));
    printf("FIGURE key_to_new_image_ms %.1f\n", Median(keyMs));
    printf("FIGURE key_to_last_old_image_ms %.1f\n", Median(keyLastOldMs));
    printf("FIGURE peak_rss_kib %.0f\n", Median(peakKiB));
    printf("FIGURE bare_peak_rss_kib %.0f\n", Median(barePeakKiB));
    printf("FIGURE anonymous_kib %.0f\n", Median(anonymousKiB));
    printf("FIGURE bare_anonymous_kib %.0f\n", Median(bareAnonymousKiB));
    return 0;
}
