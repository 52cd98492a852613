// The whole-program Xvfb environment for GoogleTest.
// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/display/xvfb_environment.h"
#include "harness/x11_driver.h"

// Borrows the caller's server and display pointers, so both must outlive the test run. SetUp
// starts the server, then connects to it by the name it was given.
struct XvfbEnvironment : ::testing::Environment {
    const char* screen;
    XvfbServer* server;
    Display** display;

    XvfbEnvironment(const char* screenSize, XvfbServer* xvfb, Display** connection)
        : screen(screenSize), server(xvfb), display(connection)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(StartXvfb(screen, server)) << server->failure;
        *display = OpenDriverDisplay(server->name.c_str());
        ASSERT_NE(*display, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early, provided the caller's pointer began as null. The
        // connection closes before its server ends.
        if (*display) {
            XCloseDisplay(*display);
            *display = nullptr;
        }
        StopXvfb(server);
    }
};

bool AddXvfbEnvironment(const char* screen, XvfbServer* server, Display** display)
{
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(screen, server, display));
    // GoogleTest owns the environment now; the constant result gives a static initialiser a value.
    return true;
}
