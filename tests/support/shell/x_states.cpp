// The tests' checks of window sizes and the pointer through the harness.
#include "tests/support/shell/x_states.h"

#include <chrono>
#include <thread>

#include "harness/capture.h"
#include "harness/x11_windows.h"

bool WindowIs(Display* display, Window window, int width, int height)
{
    int shownWidth = 0;
    int shownHeight = 0;
    return GetWindowSize(display, window, &shownWidth, &shownHeight) && shownWidth == width &&
           shownHeight == height;
}

// Five seconds: a toolkit may take a while to set or restore its cursor.
bool CursorHiddenSettles(Display* display, bool hidden)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (IsCursorHidden(display) == hidden) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}
