// The one Win32 call the shell makes through a link-time seam on Windows too:
// MessageBoxA. The program links the real box (message_box.cpp), the tests
// their recorder; both define MessageBoxA after this header, so under this
// name it is the seam's, not user32's. The build puts this header in front
// of every source that links the platform layer (platform/windows/CMakeLists.txt),
// so the shell's calls reach the seam with no change to the shell.
#pragma once

#include "platform/win32.h"

int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBoxA PlatformMessageBoxA
