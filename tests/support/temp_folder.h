// A fresh folder in /tmp as a test's current directory, so the program's
// relative data-file names resolve inside it, removed again afterwards.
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
