// Link-time seams: the two calls whose definition a program chooses by what
// it links. The program links the real ones (each backend's message_box.cpp,
// faults_none.cpp); the tests link tests/support/seams/' recorder and injector;
// the data tool links its own (tools/orvessa_data/seams.cpp).
#pragma once

#include "platform/win32.h"

#ifdef _WIN32
// On Windows user32 already defines MessageBoxA, so the seam goes by a name
// of its own. The build puts this header in front of every source that can
// reach the contract (platform/CMakeLists.txt), so the shell's calls and
// every seam's definition mean the seam under the Win32 name.
int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBoxA PlatformMessageBoxA
#endif

// Every operation a test can make fail, one name each: the product asks
// InjectedFailure with one of them, and the tests' seam refuses any name
// not listed here, so a misspelt name fails loudly instead of never failing.
constexpr const char* INJECTABLE_OPERATIONS[] = {
    // The Win32 calls of the render window, as named in win32.h.
    "RegisterClassA", "UnregisterClassA", "CreateWindowExA", "DestroyWindow", "GetDC",
    "ReleaseDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext", "wglMakeCurrent",
    "wglDeleteContext", "ChangeDisplaySettingsA",
    // The program's own allocations and its loader thread.
    "WinMain.malloc", "auxDIBImageLoadA.malloc", "StartLoader",
    // The data tool's steps in writing a pair of screen files.
    "lock", "mkstemp", "fchmod", "write", "fsync", "close", "link", "rename", "unlink",
};

// True when a test asked the named operation (one of the list above) to
// fail this once. The operation then fails as the real one would, without
// effect.
bool InjectedFailure(const char* operation);
