// A photograph imported with orvessa-data as data/taverne, the real program
// started on a private Xvfb in that folder, a key pressed, and the picture
// found on the quad.
#include <X11/keysym.h>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include "files/names.h"
#include "harness/capture.h"
#include "harness/colours.h"
#include "harness/process.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "harness/xvfb.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"

// Generous bounds: a sanitizer build on a loaded machine is slow, and each
// wait ends as soon as its picture is seen.
static const int WINDOW_WAIT_MS = 30000;
static const int PICTURE_WAIT_MS = 20000;

// The photograph's balloon: a colour that neither sample screen has, nor
// the cube where its colours blend at the edges.
static const unsigned char BALLOON[3] = {120, 230, 190};
static const unsigned char RESIDENZ_BANNER[3] = {255, 0, 255};
static const unsigned char TAVERNE_TABLE[3] = {0, 255, 0};

// An 800 x 600 photograph as a camera would give it: a graded sky over
// grainy fields, noise everywhere, and a large mint-green balloon in the middle; tens of
// thousands of colours, so the import has to quantise.
static std::vector<unsigned char> MakePhotograph()
{
    const int width = 800, height = 600;
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    unsigned int noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            int grain = int((noise >> 16) % 17) - 8;
            double dx = x - 400.0, dy = y - 300.0;
            int colour[3];
            if (std::sqrt(dx * dx + dy * dy) < 130) {
                colour[0] = BALLOON[0], colour[1] = BALLOON[1], colour[2] = BALLOON[2];
            } else if (y < 380) {
                colour[0] = 40 + y / 4, colour[1] = 90 + y / 4, colour[2] = 200 + y / 10;
            } else {
                colour[0] = 60 + (x % 97) / 3, colour[1] = 110 + (y % 53), colour[2] = 40;
            }
            for (int c = 0; c < 3; ++c) {
                int value = colour[c] + grain;
                rgb[3 * (size_t(y) * width + x) + c] = static_cast<unsigned char>(value < 0     ? 0
                                                                                  : value > 255 ? 255
                                                                                                : value);
            }
        }
    }
    return rgb;
}

// Polls captures of the window until one shows enough pixels near colour
// (and, when absent is given, none near that), within timeoutMs.
static bool WaitForColour(Display* display, Window window, const unsigned char* colour, int atLeast,
                          const unsigned char* absent, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        CapturedImage image;
        if (CaptureWindow(display, window, &image) && CountColour(image, colour, 40) >= atLeast &&
            (!absent || CountColour(image, absent, 40) == 0)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ImportedScreenTest, APhotographImportedAsTaverneIsShownAfterAKeyPress)
{
    TemporaryFolder folder;
    ASSERT_TRUE(EnterTemporaryFolder("imported", &folder));
    ASSERT_EQ(RunTool({"sample", "data"}).status, 0);
    ASSERT_TRUE(WriteTestJpeg("photo.jpg", 800, 600, MakePhotograph(), 90));
    ToolRun import = RunTool({"import", "--fit", "photo.jpg", "data/taverne"});
    ASSERT_EQ(import.status, 0) << import.err;
    ASSERT_NE(import.out.find("256 colours, dithered"), std::string::npos) << import.out;

    XvfbServer server = {};
    ASSERT_TRUE(StartXvfb("800x600x24", &server, false)) << server.failure;
    Display* display = OpenDriverDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    XAutoRepeatOff(display);
    ProgramRun run = {};
    ASSERT_TRUE(StartProgram({ORVESSA_BINARY}, folder.path, {"DISPLAY=" + server.name},
                             folder.path + "/orvessa.log", &run));
    Window window = FindSteadyWindowByTitle(display, WINDOW_TITLE, WINDOW_WAIT_MS);
    EXPECT_NE(window, 0u);
    if (window) {
        // The first screen is the sample residenz; the balloon is nowhere yet.
        EXPECT_TRUE(WaitForColour(display, window, RESIDENZ_BANNER, 500, BALLOON, PICTURE_WAIT_MS));
        EXPECT_TRUE(TapKeyOn(display, window, XK_space));
        // The imported photograph: its balloon large on the quad, the sample
        // taverne's green table gone with the files it came from.
        EXPECT_TRUE(WaitForColour(display, window, BALLOON, 3000, TAVERNE_TABLE, PICTURE_WAIT_MS));
        EXPECT_TRUE(PressKeyOn(display, window, XK_Escape));
        EXPECT_TRUE(WaitForProgramExit(&run, PICTURE_WAIT_MS));
        ReleaseKey(display, XK_Escape);
        EXPECT_EQ(run.exitStatus, 0);
    }
    if (HasFailure()) {
        printf("program output:\n%s\n", ReadProgramLog(run).c_str());
    }
    KillProgram(&run);
    XCloseDisplay(display);
    StopXvfb(&server);
    LeaveTemporaryFolder(&folder);
}
