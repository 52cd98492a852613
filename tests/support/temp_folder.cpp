// Temporary current directories for tests.
#include "tests/support/temp_folder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Switches the process into a fresh folder and back, the caller's struct carrying both paths
// between the two calls.
bool EnterTemporaryFolder(const char* purpose, TemporaryFolder* folder)
{
    std::string pattern = std::string("/tmp/orvessa-") + purpose + "-XXXXXX";
    char current[PATH_MAX];
    // mkdtemp overwrites the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()) || !getcwd(current, sizeof current)) {
        return false;
    }
    folder->path = pattern;
    folder->previous = current;
    return chdir(folder->path.c_str()) == 0;
}

bool LeaveTemporaryFolder(TemporaryFolder* folder)
{
    bool back = chdir(folder->previous.c_str()) == 0;
    std::error_code ignored;
    // Removal errors are dropped; the result reports only the change back.
    std::filesystem::remove_all(folder->path, ignored);
    return back;
}
