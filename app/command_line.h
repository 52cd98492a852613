// The program's command line: it takes no arguments but --help and
// --version, which answer and end the program; any other is ignored after
// one line on standard error. On Windows the answers also reach the console
// the program was started from.
#pragma once

#include <string>
#include <vector>

// Keeps the arguments main was given, for CommandLineArguments (Linux; on
// Windows they are read from the process's own command line).
void KeepCommandLine(int count, char** arguments);

// The arguments after the program's name, in UTF-8 as the program's other
// text (on Windows read wide, so an argument in any script stays readable).
std::vector<std::string> CommandLineArguments();

// Answers --help (or -h) or --version, whichever comes first, or tells that
// the arguments are ignored: the status to end with, or -1 to run.
int AnswerCommandLine(const std::vector<std::string>& arguments);

// A program of the Windows GUI subsystem has no console of its own: while it
// starts, a standard stream that goes nowhere writes to the console it was
// started from, if any, so a user at a command prompt sees the answers and
// the start-up's lines. No-ops elsewhere.
void ConnectStartupConsole();
// Lets that console go once the window runs, so that closing it does not end
// the program in the middle of its run.
void ReleaseStartupConsole();
