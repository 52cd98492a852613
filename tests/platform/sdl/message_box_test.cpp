// The real MessageBoxA: an SDL box on a private Xvfb, its text read back
// against lines the harness draws itself, answered with a key press through
// the X server; without a display, the standard-error answer and window
// calls that fail at once.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/win32.h"
#include "harness/xvfb.h"
#include "harness/x11_driver.h"
#include "tests/platform/win32_fixture.h"

struct BoxCase {
    UINT type;
    unsigned long key;
    int answer;
    const char* text;
};

// Shows a real box with the caption and text and, from another thread as a
// person would, reads its text once it has finished drawing and answers it
// with `key`; returns what MessageBoxA returned, and in *why what the box
// did not show (empty when it showed the text).
static int AnswerBox(Display* display, const char* caption, const char* text, UINT type,
                     unsigned long key, std::string* why)
{
    std::thread person([display, caption, text, key, why] {
        CapturedImage shown;
        if (!CaptureSettledBox(display, caption, &shown, 10000)) {
            *why = "no settled box";
        } else if (BoxShowsText(display, shown, text, why)) {
            why->clear();
        }
        Window box = FindWindowByTitle(display, caption, 10000);
        if (box != 0) {
            FocusWindow(display, box);
            TapKey(display, key);
        }
    });
    int answer = MessageBoxA(nullptr, text, caption, type);
    person.join();
    return answer;
}

TEST(MessageBoxTest, RealBoxIsAnsweredByReturnAndEscape)
{
    XvfbServer xvfb;
    ASSERT_TRUE(StartXvfb("1024x768x24", &xvfb)) << xvfb.failure;
    Display* display = OpenDriverDisplay(xvfb.name.c_str());
    ASSERT_NE(display, nullptr);
    // Texts longer than any cut a box might make, over one and two lines.
    const BoxCase cases[] = {
        {MB_YESNO | MB_ICONEXCLAMATION, XK_Return, IDYES,
         "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?"},
        {MB_YESNO | MB_ICONEXCLAMATION, XK_Escape, IDNO, "Answer me with Escape, please."},
        {MB_OK | MB_ICONSTOP, XK_Return, IDOK, "Initialization Failed."},
        {MB_OK | MB_ICONINFORMATION, XK_Escape, IDOK, "Failed to open DIB file Data/vrq.bmp.\n"},
    };
    int index = 0;
    for (const BoxCase& c : cases) {
        std::string caption = "Box " + std::to_string(index++);
        std::string why;
        EXPECT_EQ(AnswerBox(display, caption.c_str(), c.text, c.type, c.key, &why), c.answer) << caption;
        EXPECT_EQ(why, "") << caption;
    }
    XCloseDisplay(display);
    StopXvfb(&xvfb);
}

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToStandardErrorAtOnce)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const BoxCase cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, 0, IDOK, nullptr},
        {MB_YESNO | MB_ICONEXCLAMATION, 0, IDNO, nullptr},
    };
    for (const BoxCase& c : cases) {
        auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, "Window Creation Error.", "ERROR", c.type);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(written.find("ERROR: Window Creation Error.\n"), std::string::npos) << written;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
            << "must not hang";
    }
}

static LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The calls that need a display fail at once, so the shell can say so.
TEST(NoDisplayTest, WindowAndDisplayModeCallsFailAtOnce)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto start = std::chrono::steady_clock::now();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "NoDisplay";
    ASSERT_NE(RegisterClassA(&windowClass), 0) << "the class table needs no display";
    EXPECT_EQ(CreateWindowExA(0, "NoDisplay", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    DEVMODEA mode = DisplayModeRequest(800, 600, 16);
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(UnregisterClassA("NoDisplay", nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "must not hang";
}
