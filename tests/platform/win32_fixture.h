// The portable fixture of the Win32 tests: a recording window procedure,
// windows made the way the shell makes them, a pump that takes messages
// until a condition holds, and the display the tests run on. Only Win32 and
// GoogleTest, so the tests that use it build against the real Win32 too.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win32.h"

#ifdef _WIN32
// Windows has its display already.
inline bool AddTestDisplay(const char*)
{
    return true;
}
#else
// Starts a private X server with the screen ("WIDTHxHEIGHTxDEPTH") as the
// display before the first test and ends it after the last. Call it from a
// static initialiser.
bool AddTestDisplay(const char* screen);
#endif

// Every message the recording procedure received, in order.
extern std::vector<MSG> received;
// What the recording procedure does with WM_SYSCOMMAND SC_SCREENSAVE /
// SC_MONITORPOWER: refuses them (returns 0) or passes them on.
extern bool refuseScreenSaver;

extern const char* const TEST_CLASS_NAME;
extern const char* const TEST_WINDOW_TITLE;

// The test class: CS_OWNDC, the recording procedure, the shell's icon and cursor.
WNDCLASSA TestClass();

// An RGBA, double-buffered OpenGL window request.
PIXELFORMATDESCRIPTOR FormatRequest(BYTE colourBits, BYTE depthBits);

// A fullscreen display-mode request as the render window makes it: width x
// height at bits a pixel, those three fields marked as set.
DEVMODEA DisplayModeRequest(DWORD width, DWORD height, DWORD bits);

// Creates a window with the client size width x height the way the shell does.
HWND MakeWindow(DWORD style, DWORD exStyle, int width = 320, int height = 240);

struct GlWindow {
    HWND window;
    HDC deviceContext;
    HGLRC context;
};

// A shown window with a 16/16 pixel format and a current context.
bool OpenGlWindow(GlWindow* gl, int width = 320, int height = 240);

// Releases and deletes what OpenGlWindow made, whatever of it is left.
void CloseGlWindow(GlWindow* gl);

// Takes and dispatches messages until `done` holds for the messages taken
// so far, or the deadline passes; returns the messages taken.
std::vector<MSG> TakeMessagesUntil(const std::function<bool(const std::vector<MSG>&)>& done,
                                   int timeoutMs = 5000);

// The key messages (WM_(SYS)KEYDOWN/UP) among the messages.
std::vector<MSG> KeyMessages(const std::vector<MSG>& messages);

// Registers the test class before each test, and after it closes the GL
// window, empties the queue and unregisters the class.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    GlWindow gl = {};
};
