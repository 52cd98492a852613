// The one render window with its OpenGL context: opening (with every failure
// told in a message box) and closing in a fixed order.
#pragma once

#include "platform/win32.h"

struct RenderWindowHandles {
    HINSTANCE instance;
    HWND window;
    HDC deviceContext;
    HGLRC renderingContext;
};

// Each handle is null when not held. The main loop swaps buffers on deviceContext.
extern RenderWindowHandles renderWindow;

bool OpenRenderWindow(const char* title, int width, int height, int bits, bool fullscreen);
void CloseRenderWindow();
