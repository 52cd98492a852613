// The ignoring X error handler and the guard that installs it.
#include "harness/x_errors.h"

static int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

IgnoredXErrors::IgnoredXErrors(Display* display)
    : display(display), previous(XSetErrorHandler(IgnoreXError))
{
}

IgnoredXErrors::~IgnoredXErrors()
{
    XSync(display, False);
    XSetErrorHandler(previous);
}
