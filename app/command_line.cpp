// The command line of command_line.h, its help and version texts, and on
// Windows the console borrowed for them.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "files/data_places.h"
#include "files/names.h"
#include "files/native_files.h"
#include "orvessa_version.h"
#include "platform/win32.h"

#ifdef _WIN32
#include <shellapi.h>
#endif

// Past this many, the ignored arguments are counted, not shown; past this
// length, one is cut short: the line stays one readable line.
static const size_t SHOWN_ARGUMENTS = 4;
static const size_t SHOWN_ARGUMENT_BYTES = 60;

// The help's width, that of the narrowest terminal.
static const size_t HELP_COLUMNS = 76;

// The help up to its sample-data hint; the screens are named from their list.
static std::string HelpHead()
{
    return "usage: orvessa [--help | --version]\n"
           "\n"
           "Orvessa draws a 2D game's palettised screens in front of a spinning\n"
           "textured cube through OpenGL, in an 800 x 600 window.\n"
           "\n"
           "Keys:\n"
           "  any key   show the next screen (" + ScreenNamesInWords() + " take turns)\n"
           "  F1        switch between the window and fullscreen 800 x 600\n"
           "  Escape    end the program; closing the window does the same\n"
           "\n" +
           FillLines("It reads its data relative to the folder it is started in: " + ScreenFilesInWords("data/") +
                         " and the cube's Data/vrq.bmp (data and Data name one folder). A missing screen "
                         "file reads as zeros; without the cube bitmap it does not start.",
                     HELP_COLUMNS);
}

#ifdef _WIN32
static const char HELP_TAIL[] =
    "\n"
    "Exit status: 0 after Escape or a close; 1 when the window could not be\n"
    "opened or reopened (a missing or broken Data\\vrq.bmp ends with\n"
    "\"Initialization Failed.\").\n"
    "Any other argument is ignored. README.txt beside orvessa.exe tells more.\n";
#else
static const char HELP_TAIL[] =
    "\n"
    "Exit status: 0 after Escape, a close, Ctrl+C or SIGTERM; 1 when the\n"
    "window could not be opened or reopened (a missing or broken Data/vrq.bmp\n"
    "ends with \"Initialization Failed.\") or the display went away.\n"
    "Any other argument is ignored. The manual page orvessa(6) tells more.\n";
#endif

static std::vector<std::string> keptArguments;

void KeepCommandLine(int count, char** arguments)
{
    keptArguments.assign(arguments + (count > 0 ? 1 : 0), arguments + (count > 0 ? count : 0));
}

#ifdef _WIN32
// WinMain's command line is one string; split as the C runtime splits it.
std::vector<std::string> CommandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) {
        return arguments;
    }
    for (int index = 1; index < count; ++index) {
        arguments.push_back(Utf8FromWide(split[index]));
    }
    LocalFree(split);
    return arguments;
}

// The console borrowed for the start, and which standard handles it stands in for.
static HANDLE borrowedConsole = nullptr;
static bool consoleForOutput = false;
static bool consoleForError = false;

// Whether the standard handle leads anywhere: a GUI program started from a
// console gets none, one started with its output redirected gets that.
static bool StandardHandleLeadsSomewhere(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Ctrl+C and Ctrl+Break typed in the borrowed console are for the shell
// there: the program started apart from it, as a GUI program does.
static BOOL WINAPI LeaveConsoleBreaks(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The C runtime cannot take a stream it never had on a console (freopen
// fails on it), so the console stands in as the standard handle, which
// WriteUserText writes to.
void ConnectStartupConsole()
{
    consoleForOutput = !StandardHandleLeadsSomewhere(STD_OUTPUT_HANDLE);
    consoleForError = !StandardHandleLeadsSomewhere(STD_ERROR_HANDLE);
    if ((!consoleForOutput && !consoleForError) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        consoleForOutput = consoleForError = false;
        return;
    }
    SetConsoleCtrlHandler(LeaveConsoleBreaks, TRUE);
    borrowedConsole = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (borrowedConsole == INVALID_HANDLE_VALUE) {
        borrowedConsole = nullptr;
    }
    if (consoleForOutput) {
        SetStdHandle(STD_OUTPUT_HANDLE, borrowedConsole);
    }
    if (consoleForError) {
        SetStdHandle(STD_ERROR_HANDLE, borrowedConsole);
    }
}

void ReleaseStartupConsole()
{
    if (!consoleForOutput && !consoleForError) {
        return;
    }
    if (consoleForOutput) {
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    }
    if (consoleForError) {
        SetStdHandle(STD_ERROR_HANDLE, nullptr);
    }
    if (borrowedConsole) {
        CloseHandle(borrowedConsole);
        borrowedConsole = nullptr;
    }
    FreeConsole();
    SetConsoleCtrlHandler(LeaveConsoleBreaks, FALSE);
    consoleForOutput = consoleForError = false;
}
#else
std::vector<std::string> CommandLineArguments()
{
    return keptArguments;
}

void ConnectStartupConsole()
{
}

void ReleaseStartupConsole()
{
}
#endif

// The argument as the line shows it, quoted: control characters as '?'
// (they would break the line or act on a terminal), cut short past
// SHOWN_ARGUMENT_BYTES at a character's start.
static std::string ShownArgument(const std::string& argument)
{
    std::string shown;
    for (char c : argument) {
        unsigned char byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (shown.size() > SHOWN_ARGUMENT_BYTES) {
        size_t end = SHOWN_ARGUMENT_BYTES;
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) {
            --end;
        }
        shown = shown.substr(0, end) + "...";
    }
    return "'" + shown + "'";
}

// "orvessa: ignoring the argument 'x' (...)": one line, however many there are.
static std::string IgnoredLine(const std::vector<std::string>& arguments)
{
    std::string line = arguments.size() == 1 ? "orvessa: ignoring the argument" : "orvessa: ignoring the arguments";
    for (size_t index = 0; index < arguments.size() && index < SHOWN_ARGUMENTS; ++index) {
        line += " " + ShownArgument(arguments[index]);
    }
    if (arguments.size() > SHOWN_ARGUMENTS) {
        line += " and " + std::to_string(arguments.size() - SHOWN_ARGUMENTS) + " more";
    }
    return line + " (orvessa takes none; orvessa --help tells more)\n";
}

// The help names where sample data is, as the line after a missing bitmap does.
static std::string HelpText()
{
    std::string hint = SampleDataHint();
    hint[0] = char(hint[0] - 'a' + 'A');
    return HelpHead() + hint + ".\n" + HELP_TAIL;
}

// "/?", the help Windows' own commands answer; a path on Linux.
static bool IsWindowsHelpArgument(const std::string& argument)
{
#ifdef _WIN32
    return argument == "/?";
#else
    (void)argument;
    return false;
#endif
}

int AnswerCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // An answer that could not be written is a failure, as for any tool.
        if (argument == "--help" || argument == "-h" || IsWindowsHelpArgument(argument)) {
            return WriteUserText(stdout, HelpText()) ? 0 : 1;
        }
        if (argument == "--version") {
            return WriteUserText(stdout, std::string("orvessa ") + ORVESSA_VERSION + "\n") ? 0 : 1;
        }
    }
    if (!arguments.empty()) {
        WriteUserText(stderr, IgnoredLine(arguments));
    }
    return -1;
}
