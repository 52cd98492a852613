// The message box seam on Windows: MessageBoxA's definition is chosen by
// what a program links, as on Linux (the program links
// platform/windows/message_box.cpp, the tests tests/support/seams/'
// recorder, the data tool none). user32 already defines MessageBoxA, so the
// seam goes by a name of its own. The build puts this header in front of
// every source that can reach the contract (platform/CMakeLists.txt), so the
// shell's calls and every seam's definition mean the seam under the Win32
// name. On Linux MessageBoxA is the contract's own call (platform/win32.h).
#pragma once

#include "platform/win32.h"

#ifdef _WIN32
int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBoxA PlatformMessageBoxA
#endif
