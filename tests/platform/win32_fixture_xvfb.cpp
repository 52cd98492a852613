// The test display off Windows: a private Xvfb for the whole test program,
// as the backend keeps the display it first opened.
#include "tests/platform/win32_fixture.h"

#include "tests/support/display/xvfb_environment.h"

static XvfbServer xvfb;
static Display* xDisplay;

bool AddTestDisplay(const char* screen)
{
    return AddXvfbEnvironment(screen, &xvfb, &xDisplay);
}
