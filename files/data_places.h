// Where the program's data is looked for and where sample data can be had:
// for the lines that tell a user why the program found nothing to read.
// Folder names are UTF-8, on Windows too (WriteUserText of native_files.h
// writes them).
#pragma once

#include <string>

// The folder the program runs in, which its data names are relative to;
// "the current folder" when the system cannot name it (it was removed).
std::string CurrentFolderName();

// What to do for sample data, as the line after a missing file says it:
// "cd FOLDER && orvessa, or orvessa-data sample DIR/data", where FOLDER
// holds the data installed with this program (or this build's own sample
// folder, for a program run where it was built); only the second half
// when neither is there.
std::string SampleDataHint();
