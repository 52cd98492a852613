// What both drivers of the scenarios share: the desktops' names, and the
// program's window found and settled the driver's way.
#include "tests/support/program/program_driver.h"

#include <ostream>

// The names the rows carry in the tests' names.
const char* DesktopName(Desktop desktop)
{
    switch (desktop) {
    case Desktop::BareServer:
        return "BareServer";
    case Desktop::Openbox:
        return "UnderOpenbox";
    case Desktop::Depth16:
        return "On16BitScreen";
    case Desktop::XWayland:
        return "UnderXWayland";
    }
    return "Unknown";
}

void PrintTo(Desktop desktop, std::ostream* out)
{
    *out << DesktopName(desktop);
}

Window ReadyWindow(DrivenProgram* program)
{
    Window window = FindProgramWindow(&program->session);
    return window && SettleNewWindow(program, window) ? window : 0;
}
