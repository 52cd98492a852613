// On Linux the process entry keeps its arguments and hands over to the
// Win32-style entry, which reads them as it does on Windows.
#include "app/command_line.h"
#include "app/winmain.h"

int main(int argc, char** argv)
{
    KeepCommandLine(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
}
