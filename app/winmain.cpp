// The program entry and its one loop: the command line answered, then
// messages first, a frame whenever the queue is empty, the fullscreen switch
// on F1, and the teardown.
#include "app/winmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "files/names.h"
#include "platform/win32.h"
#include "seams/faults.h"
#include "render/display_settings.h"
#include "render/draw.h"
#include "screen/loader.h"
#include "screen/screen_buffer.h"
#include "window/render_window.h"
#include "window/window_proc.h"

// Opens the render window at the configured size in the current mode.
static bool OpenConfiguredWindow()
{
    return OpenRenderWindow(WINDOW_TITLE, int(DisplaySettings.width), int(DisplaySettings.height),
                            DisplaySettings.bits, DisplaySettings.fullscreen);
}

// Closes the render window and opens it again in the other mode; false when
// the reopening failed (it has told the user and cleaned up itself).
static bool SwitchFullscreen()
{
    CloseRenderWindow();
    DisplaySettings.fullscreen = !DisplaySettings.fullscreen;
    return OpenConfiguredWindow();
}

// Allocates the pixel store, white until the first screen image is
// decoded; false when the memory cannot be had.
static bool AllocateScreenBuffer()
{
    if (InjectedFailure("WinMain.malloc")) {
        return false;
    }
    ScreenBuffer = static_cast<unsigned char*>(malloc(SCREEN_BUFFER_BYTES));
    if (!ScreenBuffer) {
        return false;
    }
    memset(ScreenBuffer, 255, SCREEN_BUFFER_BYTES);
    return true;
}

// Whether the key is down or was pressed since the loop last acted on it.
static bool KeyWasPressed(WPARAM key)
{
    return KeyTable[key] || keyPressLatch[key];
}

// Runs the program; the exit status is 0 after a close or Escape (or after
// answering --help or --version) and 1 when the window could not be opened
// or reopened. WinMain's own command line is left alone: the arguments come
// from CommandLineArguments, the same on both systems.
int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    ConnectStartupConsole();
    int answered = AnswerCommandLine(CommandLineArguments());
    if (answered >= 0) {
        return answered;
    }

    // Without the pixel store there is nothing to show: say so, as the
    // program's other allocations do, rather than crash writing to it.
    if (!AllocateScreenBuffer()) {
        MessageBoxA(nullptr, "Out of memory.", "ERROR", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }

    if (!OpenConfiguredWindow()) {
        free(ScreenBuffer);
        ScreenBuffer = nullptr;
        return 1;
    }
    ReleaseStartupConsole();
    StartLoader();

    MSG message = {};
    bool done = false;
    bool reopened = true;
    int exitStatus = 0;
    while (!done) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                done = true;
                exitStatus = int(message.wParam);
            } else {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            continue;
        }
        // A frame only while not minimised; the buffers are swapped regardless.
        if (windowActive && !DrawScene()) {
            done = true;
            exitStatus = 1;
        } else if (KeyWasPressed(VK_ESCAPE)) {
            done = true;
        } else {
            SwapBuffers(renderWindow.deviceContext);
        }
        // F1 switches once per empty-queue pass, also on the pass that ends the loop.
        if (KeyWasPressed(VK_F1)) {
            KeyTable[VK_F1] = false;
            keyPressLatch[VK_F1] = false;
            if (!SwitchFullscreen()) {
                reopened = false;
                exitStatus = 1;
                break;
            }
        }
    }

    // After a failed reopening nothing of the window is held any more.
    if (reopened) {
        CloseRenderWindow();
    }
    StopLoader();
    // A loader stuck in a system call may still write the pixel store, and
    // its thread can never be waited for: with the window gone and the
    // display mode restored, end the process here instead of freeing under it.
    if (LoaderStillRunning()) {
        fflush(nullptr);
        std::_Exit(exitStatus);
    }
    free(ScreenBuffer);
    ScreenBuffer = nullptr;
    return exitStatus;
}
