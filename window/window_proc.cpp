// The render window's procedure: turns the few messages the program cares
// about into the key table, the active flag, image requests and the quit.
#include "window/window_proc.h"

#include "render/scene.h"
#include "screen/loader.h"

bool KeyTable[256];
bool keyPressLatch[256];
bool windowActive = true;

// Handles activation, refused power saving, close, keys and size; everything
// else gets the default processing.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        // The high word is the minimised state: no drawing while minimised.
        windowActive = HIWORD(wParam) == 0;
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) {
            return 0;
        }
        break;
    case WM_CLOSE:
        // The window itself stays until the main loop's teardown closes it.
        StopLoader();
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // A code past the table is no key of ours: no entry and no request.
        if (wParam < 256) {
            RequestAdvance();
            KeyTable[wParam] = true;
            keyPressLatch[wParam] = true;
        }
        return 0;
    case WM_KEYUP:
        if (wParam < 256) {
            KeyTable[wParam] = false;
        }
        return 0;
    case WM_SIZE:
        ResizeScene(LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
