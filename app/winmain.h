// The program entry and its main loop.
#pragma once

#include "platform/win32.h"

// The title of every render window; the harness finds the window by it.
constexpr char WINDOW_TITLE[] = "Orvessa 3D powered by Drunvik (Almeth)";

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
