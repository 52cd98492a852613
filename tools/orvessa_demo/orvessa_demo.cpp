// The headless demo: finds the program's window on $DISPLAY, saves a PNG of
// the first screen image, taps a key, saves one of the other image, and ends
// the program with Escape (or a close request). Prints the PNG paths.
//   orvessa_demo OUTPUT_FOLDER [WINDOW_TITLE]
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/colours.h"
#include "harness/png_writer.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tools/sample_data.h"

// Near enough to the signature colour for a 5-6-5 screen's rounding.
static const int SIGNATURE_TOLERANCE = 24;

// Pixels of the sample screen's signature colour.
static int CountSignature(const CapturedImage& image, int screen)
{
    return CountColour(image, SAMPLE_SIGNATURE[screen], SIGNATURE_TOLERANCE);
}

// Watches the window until the screen image shows, then keeps the capture
// in which most of it is in view (the quad swings in and out of the window).
static bool CaptureScreen(Display* display, Window window, int screen, CapturedImage* best)
{
    const int signaturePixels = (SAMPLE_SIGNATURE_RIGHT - SAMPLE_SIGNATURE_LEFT + 1) *
                                (SAMPLE_SIGNATURE_BOTTOM - SAMPLE_SIGNATURE_TOP + 1);
    auto start = std::chrono::steady_clock::now();
    auto firstSeen = start;
    int bestCount = 0;
    CapturedImage image;
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (bestCount == 0 && now - start > std::chrono::seconds(30)) {
            return false;
        }
        // Once seen, a few seconds cover a whole swing; a full view ends at once.
        if (bestCount > 0 && (now - firstSeen > std::chrono::seconds(6) ||
                              bestCount >= signaturePixels * 95 / 100)) {
            return true;
        }
        if (CaptureWindow(display, window, &image)) {
            int count = CountSignature(image, screen);
            if (count > 400 && count > bestCount) {
                if (bestCount == 0) {
                    firstSeen = now;
                }
                bestCount = count;
                *best = image;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// Writes the capture as a PNG and prints its path for the caller to show.
static bool SaveCapture(const CapturedImage& image, const std::string& path)
{
    if (!WritePng(path, image.rgb.data(), image.width, image.height)) {
        fprintf(stderr, "orvessa_demo: cannot write %s\n", path.c_str());
        return false;
    }
    printf("%s\n", path.c_str());
    return true;
}

// Finds the window, saves both screens, then ends the program.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: orvessa_demo OUTPUT_FOLDER [WINDOW_TITLE]\n");
        return 2;
    }
    std::string folder = argv[1];
    const char* title = argc > 2 ? argv[2] : WINDOW_TITLE;
    const char* displayName = getenv("DISPLAY");
    Display* display = displayName ? OpenDriverDisplay(displayName) : nullptr;
    if (!display) {
        fprintf(stderr, "orvessa_demo: cannot open the display\n");
        return 1;
    }
    Window window = FindWindowByTitle(display, title, 30000);
    if (!window) {
        fprintf(stderr, "orvessa_demo: no window titled \"%s\" appeared\n", title);
        return 1;
    }

    CapturedImage first;
    CapturedImage second;
    bool saved = CaptureScreen(display, window, 0, &first) &&
                 SaveCapture(first, folder + "/orvessa-residenz.png");
    if (saved) {
        TapKeyOn(display, window, XK_space);
        saved = CaptureScreen(display, window, 1, &second) &&
                SaveCapture(second, folder + "/orvessa-taverne.png");
    }
    if (!saved) {
        fprintf(stderr, "orvessa_demo: the screen images did not show\n");
    }

    TapKeyOn(display, window, XK_Escape);
    if (!WaitForNoWindowTitled(display, title, 5000)) {
        SendCloseRequest(display, window);
        WaitForNoWindowTitled(display, title, 5000);
    }
    XCloseDisplay(display);
    return saved ? 0 : 1;
}
