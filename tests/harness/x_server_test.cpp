// The harness's private X server and its X-error guard: a failed start says
// why (with the server's own words), a started one is reachable and leaves
// no log behind once stopped, and errors under the guard reach nobody. What
// the drivers build on it: the window found is the one that stays, and keys
// left held are released.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "harness/x_errors.h"
#include "harness/xvfb.h"

TEST(XvfbTest, FailedStartKeepsTheServersOwnCause)
{
    XvfbServer server = {};
    ASSERT_FALSE(StartXvfb("bogus", &server, false));
    EXPECT_EQ(server.pid, 0);
    EXPECT_NE(server.failure.find("ended before it took clients"), std::string::npos) << server.failure;
    EXPECT_NE(server.failure.find("Invalid screen configuration bogus"), std::string::npos) << server.failure;
    EXPECT_NE(access(server.logPath.c_str(), F_OK), 0) << "the log of a failed start is left behind";
}

TEST(XvfbTest, StartedServerTakesClientsAndStopsWithoutALog)
{
    XvfbServer server = {};
    ASSERT_TRUE(StartXvfb("320x240x24", &server, false)) << server.failure;
    EXPECT_EQ(server.name, ":" + std::to_string(server.display));
    Display* display = OpenDriverDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), 320);
    XCloseDisplay(display);
    EXPECT_EQ(access(server.logPath.c_str(), F_OK), 0);
    StopXvfb(&server);
    EXPECT_EQ(server.pid, 0);
    EXPECT_NE(access(server.logPath.c_str(), F_OK), 0);
}

static int errorsSeen = 0;

static int CountXError(Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}

// A request about a window that does not exist, answered with BadWindow.
static void AskAboutNoWindow(Display* display)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Window(0x7ffffff0), &attributes);
    XMapWindow(display, Window(0x7ffffff0));
}

TEST(XErrorGuardTest, ErrorsUnderTheGuardReachNoHandlerAndTheOldOneIsBackAfter)
{
    XvfbServer server = {};
    ASSERT_TRUE(StartXvfb("320x240x24", &server, false)) << server.failure;
    Display* display = OpenDriverDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    XErrorHandler original = XSetErrorHandler(CountXError);
    errorsSeen = 0;
    {
        IgnoredXErrors outer(display);
        {
            IgnoredXErrors inner(display);
            AskAboutNoWindow(display);
        }
        // Left unsynced here: the outer guard's end must take its error.
        XMapWindow(display, Window(0x7ffffff0));
    }
    XSync(display, False);
    EXPECT_EQ(errorsSeen, 0);
    AskAboutNoWindow(display);
    XSync(display, False);
    EXPECT_GT(errorsSeen, 0);
    XSetErrorHandler(original);
    XCloseDisplay(display);
    StopXvfb(&server);
}

// A shown top-level window of the title, mapped by the time it returns.
static Window MakeShownWindow(Display* display, const char* title)
{
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XStoreName(display, window, title);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// A window of the title shown for a moment and replaced, as a program's
// first window may be early in its start, is not the one found: the one that
// stays is. The first lives about 100 ms of the 1,000 it would need.
TEST(SteadyWindowTest, AWindowShownForAMomentGivesWayToTheOneThatStays)
{
    XvfbServer server = {};
    ASSERT_TRUE(StartXvfb("320x240x24", &server, false)) << server.failure;
    Display* maker = OpenDriverDisplay(server.name.c_str());
    Display* finder = OpenDriverDisplay(server.name.c_str());
    ASSERT_NE(maker, nullptr);
    ASSERT_NE(finder, nullptr);
    Window first = MakeShownWindow(maker, "steady");
    Window found = 0;
    std::thread look([&] { found = FindSteadyWindowByTitle(finder, "steady", 20000, 1000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XDestroyWindow(maker, first);
    Window second = MakeShownWindow(maker, "steady");
    look.join();
    EXPECT_EQ(found, second);
    EXPECT_EQ(FindSteadyWindowByTitle(finder, "none of that title", 200, 50), Window(0));
    XCloseDisplay(finder);
    XCloseDisplay(maker);
    StopXvfb(&server);
}

// Keys a run left down, modifiers too, come up; one the caller holds next
// is down until then.
TEST(HeldKeysTest, EveryKeyLeftDownIsReleased)
{
    XvfbServer server = {};
    ASSERT_TRUE(StartXvfb("320x240x24", &server, false)) << server.failure;
    Display* display = OpenDriverDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    std::string held;
    EXPECT_TRUE(ReleaseHeldKeys(display, &held));
    ASSERT_TRUE(PressKey(display, XK_Escape));
    ASSERT_TRUE(PressKey(display, XK_Shift_L));
    EXPECT_TRUE(IsKeyHeld(display, XK_Escape));
    EXPECT_TRUE(IsKeyHeld(display, XK_Shift_L));
    EXPECT_TRUE(ReleaseHeldKeys(display, &held)) << held;
    EXPECT_EQ(held, "");
    EXPECT_FALSE(IsKeyHeld(display, XK_Escape));
    EXPECT_FALSE(IsKeyHeld(display, XK_Shift_L));
    XCloseDisplay(display);
    StopXvfb(&server);
}
