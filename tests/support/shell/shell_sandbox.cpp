// The shell's in-process sandbox.
#include "tests/support/shell/shell_sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "screen/screen_buffer.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/folders/temp_folder.h"

// The white buffer is what the program shows before its first decode.
bool EnterShellSandbox(const char* screen, const char* sampleDir, ShellSandbox* sandbox)
{
    if (!StartXvfb(screen, &sandbox->server)) {
        fprintf(stderr, "%s\n", sandbox->server.failure.c_str());
        return false;
    }
    sandbox->folder = MakeSampleFolder(sampleDir, true);
    if (sandbox->folder.empty() || chdir(sandbox->folder.c_str()) != 0) {
        return false;
    }
    ScreenBuffer = static_cast<unsigned char*>(malloc(SCREEN_BUFFER_BYTES));
    memset(ScreenBuffer, 255, SCREEN_BUFFER_BYTES);
    return true;
}

// Out of the folder before it is removed.
void LeaveShellSandbox(ShellSandbox* sandbox)
{
    free(ScreenBuffer);
    ScreenBuffer = nullptr;
    if (chdir("/") == 0) {
        RemoveFolder(sandbox->folder);
    }
    StopXvfb(&sandbox->server);
}
