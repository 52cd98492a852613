// The program entry and its main loop.
#pragma once

#include "platform/win32.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
