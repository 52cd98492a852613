// The messages every subcommand prints, in one form, and the one place the
// tool's text reaches standard output and standard error.
#include "tools/orvessa_data/data_tool.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>

#include "files/native_files.h"
#endif

#ifdef _WIN32
// Writes the text to the console behind the handle as UTF-16, which shows
// every script whatever the console's code page; false when the handle is
// no console (a file, a pipe, nothing). A console that stops taking text
// is left at that: there is nowhere else to say it.
static bool WriteToConsole(DWORD which, const std::string& text)
{
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    std::wstring wide = WideFromUtf8(text);
    // Older consoles refuse one write of more than about 64 KiB; a pair
    // of surrogates is never split between two writes.
    const size_t CHUNK = 8192;
    for (size_t at = 0; at < wide.size();) {
        size_t count = wide.size() - at < CHUNK ? wide.size() - at : CHUNK;
        if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) {
            --count;
        }
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, DWORD(count), &written, nullptr) || written == 0) {
            break;
        }
        at += written;
    }
    return true;
}
#endif

// The text on the stream: a Windows console as UTF-16, anything else as
// the UTF-8 bytes themselves (the C runtime makes Windows' line ends).
// UTF-8 is what a redirected stream gets on Windows too: it is the bytes
// the Linux tool writes, holds every name, and is what current Windows
// tools and editors read; the ANSI code page could hold neither.
static void PrintTo(FILE* stream, const std::string& text)
{
#ifdef _WIN32
    fflush(stream);
    if (WriteToConsole(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text)) {
        return;
    }
#endif
    fwrite(text.data(), 1, text.size(), stream);
}

void PrintOut(const std::string& text)
{
    PrintTo(stdout, text);
}

void PrintErr(const std::string& text)
{
    PrintTo(stderr, text);
}

// One line on standard error, in the one form every message takes.
void ReportProblem(const std::string& subject, const std::string& text)
{
    PrintErr("orvessa-data: " + (subject.empty() ? std::string() : subject + ": ") + text + "\n");
}

// The usage problem, then where the subcommand's help is.
void ReportUsage(const char* subcommand, const std::string& text)
{
    ReportProblem("", text);
    PrintErr(std::string("Try 'orvessa-data ") + subcommand + " --help'.\n");
}

// Both spellings people type for help.
bool IsHelpArgument(const char* argument)
{
    return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0;
}

std::string ShownName(const std::string& name)
{
    std::string shown = name;
#ifdef _WIN32
    for (char& c : shown) {
        if (c == '/') {
            c = '\\';
        }
    }
#endif
    return shown;
}

std::string NameInFolder(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    const char separator = '\\';
    bool ended = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
#else
    const char separator = '/';
    bool ended = !folder.empty() && folder.back() == '/';
#endif
    return ended ? folder + name : folder + separator + name;
}

// True when the text ends with the extension, ignoring ASCII case.
static bool EndsWithExtension(const std::string& text, const char* extension)
{
    size_t length = strlen(extension);
    if (text.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = text[text.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != extension[i]) {
            return false;
        }
    }
    return true;
}

size_t LastSeparatorIn(const std::string& path)
{
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.find_last_of('/');
#endif
}

// Only a name with more before the extension loses it: ".chk" alone, or
// "data/.chk", is a name of its own.
std::string PairBase(const char* base)
{
    std::string pair(base);
    size_t slash = LastSeparatorIn(pair);
    size_t nameLength = slash == std::string::npos ? pair.size() : pair.size() - slash - 1;
    if (nameLength > 4 && (EndsWithExtension(pair, ".chk") || EndsWithExtension(pair, ".cma"))) {
        pair.resize(pair.size() - 4);
    }
    return pair;
}

// A comma before every third digit from the right.
std::string GroupDigits(unsigned long long value)
{
    std::string digits = std::to_string(value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(size_t(at), ",");
    }
    return digits;
}
