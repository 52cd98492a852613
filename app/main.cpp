// On Linux the process entry hands over to the Win32-style entry.
#include "app/winmain.h"

int main()
{
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
}
