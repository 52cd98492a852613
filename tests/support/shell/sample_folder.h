// The build's sample data copied into a temporary folder, for a test to run
// the program (or the shell in-process) in, and change as it likes.
#pragma once

#include <string>

// The cube bitmap in a sample folder: the program's name for it, in the
// lower case the sample folder spells its data folder with (as the screen
// files are named); the program finds it there whatever the case.
std::string SampleBitmapFile();

// A new temporary folder with a copy of sampleDir's data folder; without the
// cube bitmap when withBitmap is false. Empty string on failure. Removed
// with RemoveFolder (temp_folder.h).
std::string MakeSampleFolder(const char* sampleDir, bool withBitmap);
