// Link-time seams of the platform layer. The program links the real files
// (message_box.cpp, faults_none.cpp); tests link their own versions from
// tests/support/ to record message boxes and to make one operation fail.
#pragma once

// True when a test asked the named operation ("RegisterClassA",
// "CreateWindowExA", "GetDC", "ChoosePixelFormat", "SetPixelFormat",
// "wglCreateContext", "wglMakeCurrent", "wglDeleteContext", "ReleaseDC",
// "DestroyWindow", "UnregisterClassA", "ChangeDisplaySettingsA", ...) to fail
// this once. The operation then fails as the real one would, without effect.
bool InjectedFailure(const char* operation);
