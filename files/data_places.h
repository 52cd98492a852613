// Where the program's data is looked for and where sample data can be had:
// for the lines that tell a user why the program found nothing to read.
#pragma once

#include <cstdio>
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

// Writes the text to stdout or stderr; false when it could not be written
// (a full disk, a closed pipe). On Windows a console is written as wide text
// from the ANSI code page (the program's text), and a stream the C runtime
// never had (a GUI program's) through its standard handle, which may be a
// console the program borrowed.
bool WriteUserText(FILE* stream, const std::string& text);
