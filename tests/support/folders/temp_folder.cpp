// Temporary folders for tests.
#include "tests/support/folders/temp_folder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// mkdtemp fills in the Xs with a name no other folder has.
std::string MakeTemporaryFolder(const char* purpose)
{
    std::string pattern = std::string("/tmp/orvessa-") + purpose + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Whatever is left in it goes too; a folder already gone is no failure.
void RemoveFolder(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty()) {
        std::filesystem::remove_all(path, ignored);
    }
}

// Remembers where the test was, so that leaving goes back there.
bool EnterTemporaryFolder(const char* purpose, TemporaryFolder* folder)
{
    char current[PATH_MAX];
    folder->path = MakeTemporaryFolder(purpose);
    if (folder->path.empty() || !getcwd(current, sizeof current)) {
        return false;
    }
    folder->previous = current;
    return chdir(folder->path.c_str()) == 0;
}

// Back first: a folder cannot be removed from under the current directory.
bool LeaveTemporaryFolder(TemporaryFolder* folder)
{
    bool back = chdir(folder->previous.c_str()) == 0;
    RemoveFolder(folder->path);
    return back;
}
