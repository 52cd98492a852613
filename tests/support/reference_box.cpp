// Reference message boxes drawn by the platform layer's real MessageBoxA.
#include "tests/support/reference_box.h"

#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "platform/win32.h"

// Two captures a moment apart that agree.
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs)
{
    Window box = FindWindowByTitle(display, caption, timeoutMs);
    if (!box) {
        return false;
    }
    CapturedImage previous;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!CaptureWindow(display, box, image)) {
            continue;
        }
        if (!previous.rgb.empty() && !CapturesDiffer(previous, *image)) {
            return true;
        }
        previous = *image;
    }
    return false;
}

// The box is shown by a child and answered with Return until the child ends.
bool CaptureReferenceBox(const std::string& displayName, const char* text, CapturedImage* image)
{
    const char* caption = "Reference";
    Display* display = OpenDriverDisplay(displayName.c_str());
    if (!display) {
        return false;
    }
    // A child of its own shows the box: the toolkit keeps a little state for
    // good once it has shown one, which is not this test's to free.
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", displayName.c_str(), 1);
        MessageBoxA(nullptr, text, caption, MB_OK);
        _exit(0);
    }
    if (child < 0) {
        XCloseDisplay(display);
        return false;
    }
    bool captured = CaptureSettledWindow(display, caption, image, 20000);
    bool answered = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        Window shown = FindWindowByTitle(display, caption, 0);
        if (shown) {
            TapKeyOn(display, shown, XK_Return);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answered = waitpid(child, nullptr, WNOHANG) == child;
    }
    XCloseDisplay(display);
    if (!answered) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return captured && answered;
}
