// What the subcommands of orvessa-data share: their entry points, the exit
// statuses, and the one form every message takes ("orvessa-data: WHAT: why").
#pragma once

#include <cstddef>
#include <string>

// Success, a failure of the work itself, a command line that makes no sense.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Each subcommand takes the arguments after its own name and returns the
// exit status. Every argument is UTF-8, on Windows too (main.cpp's wmain
// converts them). Import and export exist only where the image libraries were
// found; elsewhere they say so and fail.
int RunSample(int argc, char** argv);
int RunImport(int argc, char** argv);
int RunExport(int argc, char** argv);
int RunCheck(int argc, char** argv);

// All the tool prints goes through these two, UTF-8 text on every system.
// On Windows a console is written to in UTF-16 (WriteConsoleW), so that it
// shows every script whatever its code page; a file or a pipe gets the
// UTF-8 bytes the Linux tool writes, line ends as CRLF.
void PrintOut(const std::string& text);
void PrintErr(const std::string& text);
// True once standard output has refused text (a full disk, a closed
// pipe), with the first refusal's errno: the report was lost, so the
// command has failed whatever it did.
bool StandardOutputLost(int* error);

// "orvessa-data: subject: text" on standard error; subject may be empty.
void ReportProblem(const std::string& subject, const std::string& text);
// A usage problem: the message, then a pointer to the subcommand's --help.
// The caller ends with EXIT_USAGE.
void ReportUsage(const char* subcommand, const std::string& text);
// Every command's help text (the tool's and each subcommand's) is also its
// part of the manual page: packaging/orvessa-data-man reads it by its
// layout, so the two change together. Line 1 is the usage line, line 2
// blank; plain lines are paragraphs; an indented "TERM  text" line (two
// spaces after the term) is a tagged item; any other indented line is an
// example, set as typed; "640 x 480" becomes a times sign there.
// scripts/test-package checks the page man shows. A paragraph made from
// lists (the screens of ScreenImageList) is filled to HELP_COLUMNS.
constexpr size_t HELP_COLUMNS = 76;
// True when the argument asks for help ("--help" or "-h"; on Windows also "/?").
bool IsHelpArgument(const char* argument);

// A name the tool composed itself (a data file's "data/residenz.chk") as
// the system spells names: with backslashes on Windows. Names the user
// typed are repeated as typed.
std::string ShownName(const std::string& name);
// An entry's name in a folder, joined by the system's separator (a
// backslash on Windows), one only after a folder that ends in one ("/").
std::string NameInFolder(const std::string& folder, const std::string& name);
// Where the last folder separator of a path stands (either slash on
// Windows, '/' elsewhere), or npos when it has none.
size_t LastSeparatorIn(const std::string& path);
// The folder part of a path ("." for a bare name, "/" at the root) and the
// name in it.
void SplitPath(const std::string& path, std::string* folder, std::string* name);

// True when the text ends with the extension (".chk"), ignoring ASCII case.
bool EndsWithExtension(const std::string& text, const char* extension);

// BASE as import and export take it: a name ending in .chk or .cma (any
// case) means the pair without that extension.
std::string PairBase(const char* base);
// What the program, started in the folder above, would not show of what
// was written: empty when it shows it, else one line ("note: ...") that
// names what it does read. For a data folder (sample's DIR) and for a
// pair's BASE (import's): a folder not named data (ignoring case, as the
// program matches it), a name other than the program's screens, a name
// with an extension.
std::string NoteForDataFolder(const std::string& folder);
std::string NoteForPairBase(const std::string& base);

// 307200 as "307,200": sizes in messages are read by people.
std::string GroupDigits(unsigned long long value);
