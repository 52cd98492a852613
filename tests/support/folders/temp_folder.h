// Fresh folders in /tmp for tests, removed again with all they hold: as a
// test's current directory, so the program's relative data-file names
// resolve inside it, or as a folder to run the program in.
#pragma once

#include <string>

struct TemporaryFolder {
    std::string path;
    std::string previous;  // the current directory before entering
};

// Makes /tmp/orvessa-<purpose>-XXXXXX and changes into it; false on failure.
bool EnterTemporaryFolder(const char* purpose, TemporaryFolder* folder);
// Changes back to the previous directory and removes the folder with all it holds.
bool LeaveTemporaryFolder(TemporaryFolder* folder);

// Makes /tmp/orvessa-<purpose>-XXXXXX without entering it; its path, or an
// empty string on failure.
std::string MakeTemporaryFolder(const char* purpose);
// Removes the folder (a temporary one, or one inside it) with all it holds;
// an empty path removes nothing.
void RemoveFolder(const std::string& path);
