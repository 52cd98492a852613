// The harness's private X server and its X-error guard: a failed start says
// why (with the server's own words), a started one is reachable and leaves
// no log behind once stopped, and errors under the guard reach nobody.
#include <gtest/gtest.h>

#include <unistd.h>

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
