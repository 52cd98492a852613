// A scoped guard under which X errors are ignored: windows can vanish while
// the harness looks at them (a switch, a box closing), and such an error
// then only means the call did not happen.
#pragma once

#include <X11/Xlib.h>

// While it lives, X errors are ignored. At its end the requests made
// meanwhile are synced, so that their errors arrive while still ignored,
// and the handler that was there before is put back. Guards may nest.
struct IgnoredXErrors {
    explicit IgnoredXErrors(Display* display);
    ~IgnoredXErrors();
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

    Display* display;
    XErrorHandler previous;
};
