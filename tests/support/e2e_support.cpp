// The shell tests' helpers: sample folders, the program as a child process,
// and telling the screen images apart in a capture.
#include "tests/support/e2e_support.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "screen/screen_buffer.h"
#include "tools/sample_data.h"

namespace fs = std::filesystem;

// How often the waits below look again.
static const std::chrono::milliseconds pollInterval(20);

// Uses the steady clock, so a change of the system's time can neither stretch nor cut short a
// wait.
static std::chrono::steady_clock::time_point DeadlineIn(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

static bool Passed(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

std::string MakeSampleFolder(const char* sampleDir, bool withBitmap)
{
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char pattern[] = "/tmp/orvessa-shell-XXXXXX";
    if (!mkdtemp(pattern)) {
        return "";
    }
    std::string folder = pattern;
    std::error_code failed;
    fs::copy(fs::path(sampleDir) / "data", fs::path(folder) / "data", fs::copy_options::recursive,
             failed);
    // A half-copied folder is removed, so the caller gets either a whole sample folder or an empty
    // string.
    if (failed) {
        RemoveFolder(folder);
        return "";
    }
    if (!withBitmap) {
        fs::remove(fs::path(folder) / "data" / "vrq.bmp", failed);
    }
    return folder;
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    // An empty path is what a failed MakeSampleFolder returns, so its result can be passed here
    // unchecked.
    if (!folder.empty()) {
        fs::remove_all(folder, ignored);
    }
}

// A failure after the server has started leaves it running, along with any folder already made,
// for LeaveShellSandbox to release.
bool EnterShellSandbox(const char* screen, const char* sampleDir, ShellSandbox* sandbox)
{
    if (!StartXvfb(screen, &sandbox->server)) {
        return false;
    }
    sandbox->folder = MakeSampleFolder(sampleDir, true);
    if (sandbox->folder.empty() || chdir(sandbox->folder.c_str()) != 0) {
        return false;
    }
    // Allocated with malloc to match the free in LeaveShellSandbox. The pointer is a global, so
    // one process can hold only one sandbox at a time.
    ScreenBuffer = static_cast<unsigned char*>(malloc(SCREEN_BUFFER_BYTES));
    memset(ScreenBuffer, 255, SCREEN_BUFFER_BYTES);
    return true;
}

void LeaveShellSandbox(ShellSandbox* sandbox)
{
    free(ScreenBuffer);
    ScreenBuffer = nullptr;
    // The process steps out of the folder before deleting it, so that its current directory still
    // exists afterwards. If that fails, the folder stays.
    if (chdir("/") == 0) {
        RemoveFolder(sandbox->folder);
    }
    StopXvfb(&sandbox->server);
}

bool StartProgram(const char* binary, const std::string& folder, const std::string& display,
                  ProgramRun* run)
{
    // Set before the fork, so that after a failed start WaitForProgramExit and KillProgram find no
    // process to act on.
    run->pid = 0;
    run->exitStatus = -1;
    run->logPath = folder + "/orvessa.log";
    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Opened before the chdir below, since logPath is built from folder and a relative one
        // would no longer resolve from inside it.
        int log = open(run->logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devNull = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
        }
        // The child leaves through _exit, which skips the exit handlers and buffered output it
        // inherited from the test. Status 126 means the folder could not be entered, 127 that the
        // binary could not be run.
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        setenv("DISPLAY", display.c_str(), 1);
        // Runs after the chdir, so a relative binary path is looked up from the sample folder.
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    run->pid = pid;
    // True means only that the fork worked; a failed exec shows up later as exit status 127.
    return true;
}

bool WaitForProgramExit(ProgramRun* run, int timeoutMs)
{
    if (run->pid == 0) {
        return true;
    }
    auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, which keeps the timeout in this loop's
        // hands.
        pid_t ended = waitpid(run->pid, &status, WNOHANG);
        if (ended == run->pid) {
            run->pid = 0;
            // A program that calls exit(3) gives 3; one ended by a signal has no exit code and
            // gives -1.
            run->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        // Tested after waitpid, so even a timeout of 0 looks once. A negative result means there
        // is no such child to wait for, and polling on would not help.
        if (ended < 0 || Passed(deadline)) {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

void KillProgram(ProgramRun* run)
{
    // Needed for more than speed: kill with pid 0 would signal the test's own process group.
    if (run->pid == 0) {
        return;
    }
    kill(run->pid, SIGKILL);
    // Blocks until the child is gone, which SIGKILL ensures, and leaves no zombie behind.
    waitpid(run->pid, nullptr, 0);
    run->pid = 0;
    run->exitStatus = -1;
}

std::string ReadProgramLog(const ProgramRun& run)
{
    std::ifstream in(run.logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pixels within tolerance of the colour in every channel; 16-bit screens
// round each channel to 5 or 6 bits.
static int CountColour(const CapturedImage& image, const unsigned char colour[3])
{
    // Wide enough for 5-bit rounding: a channel of 200 is stored as 25 and read back as 25 * 255 /
    // 31 = 205, only 5 away.
    const int tolerance = 24;
    int count = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        if (abs(image.rgb[i] - colour[0]) <= tolerance &&
            abs(image.rgb[i + 1] - colour[1]) <= tolerance &&
            abs(image.rgb[i + 2] - colour[2]) <= tolerance) {
            count += 1;
        }
    }
    return count;
}

int ShownScreen(const CapturedImage& image)
{
    // A few hundred pixels of a 160 x 120 patch: enough to be sure, little
    // enough to count while most of the quad has swung out of the window.
    const int signatureCount = 400;
    const int whiteCount = 4000;
    const unsigned char white[3] = {255, 255, 255};
    // The sample screens are tried before white, so a capture with enough signature pixels counts
    // as that screen however much white it also holds.
    for (int screen = 0; screen < 2; ++screen) {
        if (CountColour(image, SAMPLE_SIGNATURE[screen]) >= signatureCount) {
            return screen;
        }
    }
    return CountColour(image, white) >= whiteCount ? SCREEN_WHITE : SCREEN_NONE;
}

// One channel of a pixel, scaled to 0..255 from the bits its mask selects.
static unsigned char ChannelOf(unsigned long pixel, unsigned long mask)
{
    // With no bit set, the loop below would never find its shift and the division would be by
    // zero.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    unsigned long top = mask >> shift;
    // Dividing by the mask's own maximum makes a full channel exactly 255. With mask 0xF800 and
    // pixel 0x8000, shift is 11, top is 31, and the result is 16 * 255 / 31 = 131.
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

// The window may go away under us (a switch or a box closing): such an X
// error only means the capture or key press did not happen.
static int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool CaptureShown(Display* display, Window window, CapturedImage* image)
{
    // Xlib's default handler ends the process on an error such as a vanished window. The handler
    // is global to the process, so the previous one is put back below.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XImage* captured = nullptr;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child)) {
        // The edges are in window coordinates. For an 806 x 625 window at (3, 22) on an 800 x 600
        // screen, left and top are 0, right is 797 and bottom is 578.
        left = rootX < 0 ? -rootX : 0;
        top = rootY < 0 ? -rootY : 0;
        right = std::min(attributes.width, WidthOfScreen(attributes.screen) - rootX);
        bottom = std::min(attributes.height, HeightOfScreen(attributes.screen) - rootY);
        // A window lying wholly off the screen leaves nothing to capture and counts as a failure.
        if (right > left && bottom > top) {
            captured = XGetImage(display, window, left, top, unsigned(right - left),
                                 unsigned(bottom - top), AllPlanes, ZPixmap);
        }
    }
    // Brings in any outstanding errors while they are still being ignored.
    XSync(display, False);
    XSetErrorHandler(previous);
    // Past this point attributes is known to be filled in. On failure the caller's image keeps its
    // old contents.
    if (!captured) {
        return false;
    }
    image->width = right - left;
    image->height = bottom - top;
    image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    unsigned char* out = image->rgb.data();
    const Visual* visual = attributes.visual;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(captured, x, y);
            *out++ = ChannelOf(pixel, visual->red_mask);
            *out++ = ChannelOf(pixel, visual->green_mask);
            *out++ = ChannelOf(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(captured);
    return true;
}

bool WaitForScreen(Display* display, Window window, int screen, int timeoutMs)
{
    auto deadline = DeadlineIn(timeoutMs);
    CapturedImage image;
    // The deadline is tested before the capture, so a timeout of 0 returns false without looking.
    while (!Passed(deadline)) {
        if (CaptureShown(display, window, &image) && ShownScreen(image) == screen) {
            return true;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return false;
}

Window WaitForNewWindow(Display* display, const char* title, Window notThis, int timeoutMs)
{
    auto deadline = DeadlineIn(timeoutMs);
    do {
        // Asks with no wait of its own, so that this loop can go on looking while the old window
        // still answers to the title.
        Window found = FindWindowByTitle(display, title, 0);
        if (found != 0 && found != notThis) {
            return found;
        }
        std::this_thread::sleep_for(pollInterval);
    } while (!Passed(deadline));
    return 0;
}

// Waits until the window is mapped and viewable: focusing it before then is an X error.
static bool WaitViewable(Display* display, Window window, int timeoutMs)
{
    auto deadline = DeadlineIn(timeoutMs);
    do {
        XWindowAttributes attributes;
        // The window may vanish between polls, so the caller must have IgnoreXError installed.
        if (XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable) {
            return true;
        }
        std::this_thread::sleep_for(pollInterval);
    } while (!Passed(deadline));
    return false;
}

// Focuses the window once it is viewable.
static bool FocusViewable(Display* display, Window window)
{
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    // This fixed limit of ten seconds comes on top of any timeout the caller has already spent
    // finding the window.
    bool viewable = WaitViewable(display, window, 10000);
    if (viewable) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        // The server has handled the focus change by the time this returns, so a key sent next
        // goes to this window, and any error arrives before the old handler is back.
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    return viewable;
}

bool TapKeyOn(Display* display, Window window, unsigned long keysym)
{
    // No key is sent when the window never became viewable, as it would go to whichever window has
    // the focus.
    return FocusViewable(display, window) && TapKey(display, keysym);
}

bool PressKeyOn(Display* display, Window window, unsigned long keysym)
{
    return FocusViewable(display, window) && PressKey(display, keysym);
}

bool MarkMinimised(Display* display, Window window, bool minimised)
{
    Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. The second
    // element, the icon window, is none.
    long state[2] = {minimised ? IconicState : NormalState, 0};
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    // Restoring writes a list of zero atoms, which clears every other state in the property as
    // well as the hidden one.
    XChangeProperty(display, window, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hidden), minimised ? 1 : 0);
    XSync(display, False);
    XSetErrorHandler(previous);
    // X errors are ignored above, so true does not prove that the window still existed.
    return true;
}

bool AnswerMessageBox(Display* display, const char* caption, unsigned long keysym, int timeoutMs)
{
    Window box = FindWindowByTitle(display, caption, timeoutMs);
    // The timeout covers only the box's appearance; TapKeyOn then does its own waiting for it to
    // become viewable.
    return box != 0 && TapKeyOn(display, box, keysym);
}

bool CapturesDiffer(const CapturedImage& first, const CapturedImage& second)
{
    // Captures of different sizes count as different, so a window that moved partly off the screen
    // between them reads as motion.
    return first.width != second.width || first.height != second.height ||
           first.rgb != second.rgb;
}

// Compares pairs of captures taken apart until they differ (moving) or
// match (still), as asked, within timeoutMs.
static bool WaitForMotion(Display* display, Window window, bool moving, int apartMs, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checked only between pairs, so a wait can overrun its timeout by about apartMs and the time
    // of two captures.
    while (std::chrono::steady_clock::now() < deadline) {
        CapturedImage first;
        CapturedImage second;
        if (CaptureShown(display, window, &first)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(apartMs));
            // A failed second capture proves neither motion nor stillness, so the pair is dropped
            // and a new one begun.
            if (CaptureShown(display, window, &second) &&
                CapturesDiffer(first, second) == moving) {
                return true;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

bool WaitUntilDrawing(Display* display, Window window, int timeoutMs)
{
    return WaitForMotion(display, window, true, 50, timeoutMs);
}

bool WaitUntilStill(Display* display, Window window, int timeoutMs)
{
    // The gap is longer than for motion because a slowly changing picture could look still over 50
    // ms.
    return WaitForMotion(display, window, false, 300, timeoutMs);
}
