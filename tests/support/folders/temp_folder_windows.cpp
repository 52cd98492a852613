// Temporary current directories for the tests built for Windows: a fresh
// folder under the system's temporary folder, as the POSIX helper makes in /tmp.
#include "tests/support/folders/temp_folder.h"

#include <chrono>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

// Tries a few random names until one is new; creating it is the test of that.
std::string MakeTemporaryFolder(const char* purpose)
{
    std::error_code failed;
    fs::path base = fs::temp_directory_path(failed);
    if (failed) {
        return std::string();
    }
    std::mt19937 pick(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            base / (std::string("orvessa-") + purpose + "-" + std::to_string(pick() % 1000000));
        if (fs::create_directory(candidate, failed) && !failed) {
            return candidate.generic_string();
        }
    }
    return std::string();
}

// Whatever is left in it goes too; a folder already gone is no failure.
void RemoveFolder(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty()) {
        fs::remove_all(path, ignored);
    }
}

// Remembers where the test was, so that leaving goes back there.
bool EnterTemporaryFolder(const char* purpose, TemporaryFolder* folder)
{
    std::error_code failed;
    fs::path current = fs::current_path(failed);
    folder->path = failed ? std::string() : MakeTemporaryFolder(purpose);
    if (folder->path.empty()) {
        return false;
    }
    folder->previous = current.string();
    fs::current_path(folder->path, failed);
    return !failed;
}

// Back first: a folder cannot be removed from under the current directory.
bool LeaveTemporaryFolder(TemporaryFolder* folder)
{
    std::error_code failed;
    fs::current_path(folder->previous, failed);
    RemoveFolder(folder->path);
    return !failed;
}
