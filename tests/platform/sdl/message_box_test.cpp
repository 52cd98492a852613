// The real MessageBoxA: an SDL box on a private Xvfb answered with a key
// press through the X server; without a display, the standard-error answer
// and window calls that fail at once.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/win32.h"
#include "harness/xvfb.h"
#include "harness/x11_driver.h"

struct BoxCase {
    UINT type;
    unsigned long key;
    int answer;
};

// Shows a real box with the caption and answers it from another thread with
// `key`, as a person would; returns what MessageBoxA returned.
static int AnswerBox(Display* display, const char* caption, UINT type, unsigned long key)
{
    std::thread person([display, caption, key] {
        Window box = FindWindowByTitle(display, caption, 10000);
        if (box != 0) {
            FocusWindow(display, box);
            TapKey(display, key);
        }
    });
    int answer = MessageBoxA(nullptr, "Answer me.", caption, type);
    person.join();
    return answer;
}

TEST(MessageBoxTest, RealBoxIsAnsweredByReturnAndEscape)
{
    XvfbServer xvfb;
    ASSERT_TRUE(StartXvfb("1024x768x24", &xvfb));
    Display* display = OpenDriverDisplay(xvfb.name.c_str());
    ASSERT_NE(display, nullptr);
    const BoxCase cases[] = {
        {MB_YESNO | MB_ICONEXCLAMATION, XK_Return, IDYES},
        {MB_YESNO | MB_ICONEXCLAMATION, XK_Escape, IDNO},
        {MB_OK | MB_ICONSTOP, XK_Return, IDOK},
        {MB_OK | MB_ICONINFORMATION, XK_Escape, IDOK},
    };
    int index = 0;
    for (const BoxCase& c : cases) {
        std::string caption = "Box " + std::to_string(index++);
        EXPECT_EQ(AnswerBox(display, caption.c_str(), c.type, c.key), c.answer) << caption;
    }
    XCloseDisplay(display);
    StopXvfb(&xvfb);
}

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToStandardErrorAtOnce)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const BoxCase cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, 0, IDOK},
        {MB_YESNO | MB_ICONEXCLAMATION, 0, IDNO},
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
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_NE(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(UnregisterClassA("NoDisplay", nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "must not hang";
}
