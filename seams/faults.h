// The failure seam: InjectedFailure asks whether a test wants an operation
// to fail this once. Its definition is chosen by what a program links:
// the programs link seams/no_faults.cpp (nothing ever fails), the tests
// tests/support/seams/test_seams.cpp (fails on request), and the tool's
// write-stage test its own (tests/tools/pair_files_test.cpp). This is the
// house's bottom room: every room may include it, and it includes nothing.
#pragma once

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
