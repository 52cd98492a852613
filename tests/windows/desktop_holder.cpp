// Not a test: holds Wine's desktop open while the tests built for Windows
// run. Wine ends its desktop process about a second after the last program
// with a window has gone, and that process holds the standard error of the
// program that started it: CTest, which reads it through a pipe, would wait
// that second after every windowed test. Started in the background by
// scripts/test-windows, ended with the Wine server.
#include <windows.h>

// Joins the desktop, then waits for messages that never come.
int main()
{
    GetDesktopWindow();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    }
    return 0;
}
