// Latencies a person feels, measured on the real program in a private Xvfb
// and on the bare SDL OpenGL window beside it: start to the first image on
// screen, a key press to the other image, a close request to the process's
// exit, and resident memory. Then, in runs of their own with the start-up
// probe preloaded, where the start-up time goes step by step, and the frame
// rate and CPU cores of the free-running loop. Prints "FIGURE name value"
// lines, each the median of the rounds.
//
// Longer than our other files on purpose: every figure here shares the same
// rounds, the same private Xvfb and the same window lookups with its peer, and
// split apart the measurements would no longer be taken side by side.
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "layout/names.h"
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
// The quad must show a good part of its signature rectangle to count.
static const int signaturePixels = 2000;
// The bare window counts once most of it is its colour.
static const int barePixels = 100000;
// How long the free-running loop is watched for its frame rate and cores,
// after a settling time once the first image is up.
static const int settleMs = 300;
static const int watchMs = 1000;

// Every figure of every round, by name; the medians are printed at the end.
static std::map<std::string, std::vector<double>> figures;

static void AddFigure(const std::string& name, double value)
{
    figures[name].push_back(value);
}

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

// The lowest set bit of a channel mask, and its width, for reading 8-bit
// channels straight out of the image's words.
static int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) {
        ++shift;
    }
    return shift;
}

// Pixels of the window's on-screen part within a small distance of colour,
// read straight from the X image (a capture converted pixel by pixel takes
// tens of milliseconds, which would blur every latency by as much); -1 when
// the window is not shown or its image is not 32 bits of 8-bit channels.
static int CountNearInWindow(Display* display, Window window, const unsigned char* colour)
{
    XWindowAttributes attributes;
    XImage* image = GetOnScreenImage(display, window, &attributes);
    if (!image) {
        return -1;
    }
    const Visual* visual = attributes.visual;
    int count = -1;
    if (image->bits_per_pixel == 32 && visual->red_mask >> MaskShift(visual->red_mask) == 0xff &&
        visual->green_mask >> MaskShift(visual->green_mask) == 0xff &&
        visual->blue_mask >> MaskShift(visual->blue_mask) == 0xff && image->byte_order == LSBFirst) {
        int shifts[3] = {MaskShift(visual->red_mask), MaskShift(visual->green_mask), MaskShift(visual->blue_mask)};
        count = 0;
        for (int y = 0; y < image->height; ++y) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(image->data) +
                                       size_t(y) * size_t(image->bytes_per_line);
            for (int x = 0; x < image->width; ++x) {
                uint32_t pixel;
                memcpy(&pixel, row + 4 * size_t(x), 4);
                bool near = true;
                for (int channel = 0; channel < 3 && near; ++channel) {
                    int value = int((pixel >> shifts[channel]) & 0xff);
                    near = abs(value - colour[channel]) <= colourTolerance;
                }
                count += near ? 1 : 0;
            }
        }
    }
    XDestroyImage(image);
    return count;
}

// The count of CountNearInWindow, through the harness's capture when the
// image cannot be read directly; -1 when there is no picture.
static int CountInWindow(Display* display, Window window, const unsigned char* colour)
{
    int count = CountNearInWindow(display, window, colour);
    CapturedImage image;
    if (count < 0 && CaptureWindow(display, window, &image)) {
        count = CountNear(image, colour);
    }
    return count;
}

// Polls the titled window's picture until colour covers at least minimum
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
        int count = *found != 0 ? CountInWindow(display, *found, colour) : -1;
        double now = MillisecondsSince(start);
        if (count >= minimum) {
            return now;
        }
        if (count >= 0 && oldColour && CountInWindow(display, *found, oldColour) >= minimum) {
            *lastOldMs = now;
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

// Whether a mapped file is part of the GL driver: Mesa's DRI driver and its
// LLVM (with what LLVM brings), and the GL dispatch libraries.
static bool IsDriverFile(const char* path)
{
    static const char* const parts[] = {"/dri/", "libLLVM", "libgallium", "libGLX", "libGL.so",
                                        "libglapi", "libGLdispatch", "libz3", "libdrm"};
    for (const char* part : parts) {
        if (strstr(path, part)) {
            return true;
        }
    }
    return false;
}

// Resident KiB of the GL driver's files: the code it has paged in so far.
static long DriverCodeKiB(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/smaps";
    FILE* stream = fopen(path.c_str(), "r");
    if (!stream) {
        return -1;
    }
    long total = 0;
    bool driver = false;
    char line[1024];
    while (fgets(line, sizeof line, stream)) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (sscanf(line, "%lx-%lx ", &from, &to) == 2 && strchr(line, ' ')) {
            const char* file = strchr(line, '/');
            driver = file && IsDriverFile(file);
        } else if (driver && strncmp(line, "Rss:", 4) == 0) {
            total += atol(line + 4);
        }
    }
    fclose(stream);
    return total;
}

// CPU seconds all the process's threads have run so far (the scheduler's
// nanosecond count of each, not the coarse tick count).
static double CpuSecondsOf(pid_t pid)
{
    std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks) {
        return -1;
    }
    double total = 0;
    while (struct dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        FILE* stream = fopen((folder + "/" + task->d_name + "/schedstat").c_str(), "r");
        unsigned long long runNs = 0;
        if (stream && fscanf(stream, "%llu", &runNs) == 1) {
            total += double(runNs) / 1e9;
        }
        if (stream) {
            fclose(stream);
        }
    }
    closedir(tasks);
    return total;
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

struct ProbeEvent {
    double ms;  // since the harness started the process
    long thread;
    std::string name;
    std::string detail;
};

// The probe's lines, on the harness's clock from start.
static std::vector<ProbeEvent> ReadProbeLog(const std::string& path, Clock::time_point start)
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
static int FindEvent(const std::vector<ProbeEvent>& events, const char* name, int from,
                     const char* detail = nullptr)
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
static double FramesPerSecond(const std::vector<ProbeEvent>& events, double fromMs, double toMs)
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

// The start-up steps of the program, from its probe log and the time the
// first image was seen; false when an expected call is missing. The main
// thread's steps follow each other; the loader's decode runs beside the
// first frame, and its region is often taken by that very frame, so the
// image's frame is told apart from the first only by the frame count.
static bool AddProgramSteps(const std::vector<ProbeEvent>& e, double seenMs)
{
    int loaded = FindEvent(e, "loaded", 0);
    int videoIn = FindEvent(e, "SDL_InitSubSystem.enter", loaded);
    int videoOut = FindEvent(e, "SDL_InitSubSystem.exit", videoIn);
    int windowIn = FindEvent(e, "SDL_CreateWindow.enter", videoOut);
    int windowOut = FindEvent(e, "SDL_CreateWindow.exit", windowIn);
    int againIn = FindEvent(e, "SDL_CreateWindow.enter", windowOut);
    int againOut = FindEvent(e, "SDL_DestroyWindow.exit", againIn);
    int contextIn = FindEvent(e, "SDL_GL_CreateContext.enter", againOut);
    int contextOut = FindEvent(e, "SDL_GL_CreateContext.exit", contextIn);
    int shown = FindEvent(e, "SDL_ShowWindow.exit", contextOut);
    int cubeIn = FindEvent(e, "glTexImage2D.enter", shown);
    int cubeOut = FindEvent(e, "glTexImage2D.exit", cubeIn);
    int screenIn = FindEvent(e, "glTexImage2D.enter", cubeOut);
    int screenOut = FindEvent(e, "glTexSubImage2D.exit", screenIn);
    int loaderStart = FindEvent(e, "pthread_create", screenOut);
    int posted = FindEvent(e, "decode.posted", loaderStart);
    int regionIn = FindEvent(e, "glTexSubImage2D.enter", posted);
    int regionOut = FindEvent(e, "glTexSubImage2D.exit", regionIn);
    int firstSwapIn = FindEvent(e, "swap.enter", screenOut);
    int firstSwap = FindEvent(e, "swap.exit", firstSwapIn);
    int imageSwap = FindEvent(e, "swap.exit", regionOut);
    int needed[] = {loaded, videoOut, windowOut, againOut, contextOut, shown, cubeOut, screenOut,
                    loaderStart, posted, regionOut, firstSwapIn, firstSwap, imageSwap};
    for (int index : needed) {
        if (index < 0) {
            return false;
        }
    }
    auto at = [&e](int index) { return e[size_t(index)].ms; };
    auto span = [&e](int from, int to) { return e[size_t(to)].ms - e[size_t(from)].ms; };
    // The upload's detail is "WxH frame N": N frames were swapped before it.
    const std::string& upload = e[size_t(regionIn)].detail;
    size_t frameWord = upload.find("frame ");
    long framesBefore = frameWord == std::string::npos ? -1 : atol(upload.c_str() + frameWord + 6);
    AddFigure("step_loaded_ms", at(loaded));
    AddFigure("step_video_ms", span(videoIn, videoOut));
    AddFigure("step_first_window_ms", span(windowIn, windowOut));
    AddFigure("step_pixel_format_ms", span(windowOut, againIn));
    AddFigure("step_window_again_ms", span(againIn, againOut));
    AddFigure("step_context_ms", span(contextIn, contextOut));
    AddFigure("step_shown_at_ms", at(shown));
    AddFigure("step_bitmap_ms", span(shown, cubeIn));
    AddFigure("step_cube_upload_ms", span(cubeIn, cubeOut));
    AddFigure("step_screen_texture_ms", span(screenIn, screenOut));
    AddFigure("step_setup_done_at_ms", at(screenOut));
    AddFigure("step_first_draw_ms", span(screenOut, firstSwapIn));
    AddFigure("step_first_swap_ms", span(firstSwapIn, firstSwap));
    AddFigure("step_first_swapped_at_ms", at(firstSwap));
    AddFigure("step_decode_ms", span(loaderStart, posted));
    AddFigure("step_decode_wait_ms", span(posted, regionIn));
    AddFigure("step_region_upload_ms", span(regionIn, regionOut));
    AddFigure("step_region_frame", double(framesBefore + 1));
    AddFigure("step_image_frame_ms", span(regionOut, imageSwap));
    AddFigure("step_image_swapped_at_ms", at(imageSwap));
    AddFigure("step_seen_ms", seenMs - at(imageSwap));
    AddFigure("step_total_ms", seenMs);
    return true;
}

// The bare window's steps: its process start, SDL, the (shown) window, the
// context and the first frame.
static bool AddBareSteps(const std::vector<ProbeEvent>& e, double seenMs)
{
    int loaded = FindEvent(e, "loaded", 0);
    int initIn = FindEvent(e, "SDL_Init.enter", loaded);
    int initOut = FindEvent(e, "SDL_Init.exit", initIn);
    int windowIn = FindEvent(e, "SDL_CreateWindow.enter", initOut);
    int windowOut = FindEvent(e, "SDL_CreateWindow.exit", windowIn);
    int contextIn = FindEvent(e, "SDL_GL_CreateContext.enter", windowOut);
    int contextOut = FindEvent(e, "SDL_GL_CreateContext.exit", contextIn);
    int firstSwapIn = FindEvent(e, "swap.enter", contextOut);
    int firstSwap = FindEvent(e, "swap.exit", firstSwapIn);
    int needed[] = {loaded, initOut, windowOut, contextOut, firstSwapIn, firstSwap};
    for (int index : needed) {
        if (index < 0) {
            return false;
        }
    }
    auto at = [&e](int index) { return e[size_t(index)].ms; };
    auto span = [&e](int from, int to) { return e[size_t(to)].ms - e[size_t(from)].ms; };
    AddFigure("bare_step_loaded_ms", at(loaded));
    AddFigure("bare_step_video_ms", span(initIn, initOut));
    AddFigure("bare_step_first_window_ms", span(windowIn, windowOut));
    AddFigure("bare_step_context_ms", span(contextIn, contextOut));
    // Its window is shown as it is made; the context comes after.
    AddFigure("bare_step_shown_at_ms", at(contextOut));
    AddFigure("bare_step_setup_done_at_ms", at(contextOut));
    AddFigure("bare_step_first_draw_ms", span(contextOut, firstSwapIn));
    AddFigure("bare_step_first_swap_ms", span(firstSwapIn, firstSwap));
    AddFigure("bare_step_first_swapped_at_ms", at(firstSwap));
    AddFigure("bare_step_image_swapped_at_ms", at(firstSwap));
    AddFigure("bare_step_seen_ms", seenMs - at(firstSwap));
    AddFigure("bare_step_total_ms", seenMs);
    return true;
}

// One timed round of the program: start, key press, memory, close.
static bool MeasureProgram(Display* display, const char* folder, const XvfbServer& server, int round)
{
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = StartMeasured(ORVESSA_BINARY, folder, server);
    double first = WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[0], signaturePixels, start,
                                 30000, &window);
    Clock::time_point pressed = Clock::now();
    TapKey(display, XK_space);
    double lastOld = 0;
    double key = first < 0 ? -1
                           : WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[1], signaturePixels,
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
    double first = WaitForColour(display, BARE_TITLE, BARE_COLOUR, barePixels, start, 30000, &bare);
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

// Frames shown per second, counted at the X server while waiting for ms:
// every finished picture put into the window (or a window inside it, where
// Wine draws) is one damage report. This sees the Linux build and the exe
// under Wine alike, where a probe in the process would not (Wine reaches the
// GL driver through pointers of its own); -1 without the damage extension.
static double FramesShownPerSecond(Display* display, Window window, int ms)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        return -1;
    }
    Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    Clock::time_point from = Clock::now();
    long frames = 0;
    while (MillisecondsSince(from) < ms) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // A put reported as several rectangles flags all but its last.
            if (event.type == eventBase + XDamageNotify &&
                !reinterpret_cast<XDamageNotifyEvent*>(&event)->more) {
                ++frames;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double elapsedMs = MillisecondsSince(from);
    XDamageDestroy(display, damage);
    XSync(display, True);
    return frames * 1000.0 / elapsedMs;
}

// A round with the probe preloaded: the start-up steps, then the frame
// rate and the cores of the program and of the X server while it runs free.
static bool MeasureProbed(Display* display, const char* folder, const XvfbServer& server, int round,
                          bool bare)
{
    const char* title = bare ? BARE_TITLE : WINDOW_TITLE;
    const unsigned char* colour = bare ? BARE_COLOUR : SAMPLE_SIGNATURE[0];
    int minimum = bare ? barePixels : signaturePixels;
    std::string prefix = bare ? "bare_" : "";
    std::string log = std::string(folder) + "/probe-" + std::to_string(round) + (bare ? "-bare" : "") + ".log";
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = StartMeasured(bare ? BARE_WINDOW_BINARY : ORVESSA_BINARY, folder, server, log);
    double first = WaitForColour(display, title, colour, minimum, start, 30000, &window);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    double fromMs = MillisecondsSince(start);
    double programCpu = CpuSecondsOf(program.pid);
    double serverCpu = CpuSecondsOf(server.pid);
    double shownFps = first < 0 ? -1 : FramesShownPerSecond(display, window, watchMs);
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

// Under Wine, when ORVESSA_BENCH_WINE_EXE names the Windows build and
// ORVESSA_BENCH_WINE_PREFIX a Wine prefix made for it: the same start to
// first image and close to exit, and the frames shown and the cores used
// while it runs free.
static std::vector<std::string> WineEnvironment(const XvfbServer& server)
{
    return {"DISPLAY=" + server.name, std::string("WINEPREFIX=") + getenv("ORVESSA_BENCH_WINE_PREFIX"),
            "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d"};
}

// Runs a Wine tool (wineserver -p, -k) to its end.
static bool RunWineTool(const std::vector<std::string>& arguments, const XvfbServer& server)
{
    ProgramRun tool = {};
    if (!StartProgram(arguments, "/", WineEnvironment(server), "/dev/null", &tool)) {
        return false;
    }
    if (!WaitForProgramExit(&tool, 30000)) {
        KillProgram(&tool);
        return false;
    }
    return tool.exitStatus == 0;
}

static bool MeasureWine(Display* display, const char* folder, const XvfbServer& server, int round)
{
    Window window = 0;
    Clock::time_point start = Clock::now();
    ProgramRun program = {};
    StartProgram({"wine", getenv("ORVESSA_BENCH_WINE_EXE")}, folder, WineEnvironment(server), "", &program);
    double first = WaitForColour(display, WINDOW_TITLE, SAMPLE_SIGNATURE[0], signaturePixels, start, 30000,
                                 &window);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    Clock::time_point from = Clock::now();
    double cpu = CpuSecondsOf(program.pid);
    double shownFps = first < 0 ? -1 : FramesShownPerSecond(display, window, watchMs);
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
    if (!display || !mkdtemp(folder) ||
        !WriteSampleDataFolder((std::string(folder) + "/data").c_str())) {
        fprintf(stderr, "latency: no display or data folder\n");
        return 1;
    }
    // A measurement that fails (a slow spell of a shared machine, a window
    // not seen in time) is tried again a few times before the bench gives up,
    // so that one bad moment does not throw away the others.
    const int attempts = 3;
    bool failed = false;
    for (int round = 0; round < rounds && !failed; ++round) {
        bool (*measures[])(Display*, const char*, const XvfbServer&, int) = {
            MeasureProgram, MeasureBare,
            [](Display* d, const char* f, const XvfbServer& s, int r) { return MeasureProbed(d, f, s, r, false); },
            [](Display* d, const char* f, const XvfbServer& s, int r) { return MeasureProbed(d, f, s, r, true); }};
        for (auto measure : measures) {
            int attempt = 0;
            while (attempt < attempts && !measure(display, folder, server, round)) {
                ++attempt;
            }
            failed = failed || attempt == attempts;
        }
    }
    // Wine's server is kept running across the rounds, as a user's session
    // keeps it, so that each round times the program and not the server's start.
    bool wine = getenv("ORVESSA_BENCH_WINE_EXE") && getenv("ORVESSA_BENCH_WINE_PREFIX");
    if (wine && !failed && RunWineTool({"wineserver", "-p"}, server)) {
        for (int round = 0; round < rounds && !failed; ++round) {
            int attempt = 0;
            while (attempt < attempts && !MeasureWine(display, folder, server, round)) {
                ++attempt;
            }
            failed = attempt == attempts;
        }
        RunWineTool({"wineserver", "-k"}, server);
    }
    XCloseDisplay(display);
    StopXvfb(&server);
    if (failed) {
        return 1;
    }
    for (const auto& figure : figures) {
        printf("FIGURE %s %.2f\n", figure.first.c_str(), Median(figure.second));
    }
    return 0;
}
