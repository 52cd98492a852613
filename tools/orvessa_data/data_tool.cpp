// The messages every subcommand prints, in one form, and the one place the
// tool's text reaches standard output and standard error.
#include "tools/orvessa_data/data_tool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/names.h"
#include "files/native_files.h"

// The first refusal of standard output, for the exit status.
static struct {
    bool lost;
    int error;
} output;

// A Windows console gets the text as UTF-16, any other stream the UTF-8
// bytes (native_files.h says why). Standard output that stops taking text
// is remembered and said on standard error at the end; standard error that
// does is left at that: there is nowhere else to say it.
void PrintOut(const std::string& text)
{
    if (!WriteUserText(stdout, text) && !output.lost) {
        output.lost = true;
        output.error = errno;
    }
}

bool StandardOutputLost(int* error)
{
    *error = output.error;
    return output.lost;
}

void PrintErr(const std::string& text)
{
    WriteUserText(stderr, text);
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

// The spellings people type for help: on Windows also "/?", as its own
// commands take it.
bool IsHelpArgument(const char* argument)
{
#ifdef _WIN32
    if (strcmp(argument, "/?") == 0) {
        return true;
    }
#endif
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

bool EndsWithExtension(const std::string& text, const char* extension)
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

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    size_t slash = LastSeparatorIn(path);
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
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

// The last part of a folder's path; the current folder's own name for ".".
static std::string FolderName(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && LastSeparatorIn(path) == path.size() - 1) {
        path.pop_back();
    }
    if (path.empty() || path == ".") {
        path = NativeCurrentFolder();
    }
    size_t slash = LastSeparatorIn(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string NoteForDataFolder(const std::string& folder)
{
    if (SameIgnoringCase(FolderName(folder), "data")) {
        return "";
    }
    return "note: orvessa reads its files from a folder named data in the folder it is started in, so it "
           "will not find them in " + ShownName(folder) + " (write them into " +
           ShownName(NameInFolder(folder, "data")) + ", or rename the folder)\n";
}

// The number of screens as the notes say it ("two").
static std::string ScreenCountInWords()
{
    static const char* const WORDS[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    return SCREEN_COUNT < 10 ? WORDS[SCREEN_COUNT] : std::to_string(SCREEN_COUNT);
}

std::string NoteForPairBase(const std::string& base)
{
    std::string folder, name;
    SplitPath(base, &folder, &name);
    std::string screens;
    for (const ScreenImageFiles& screen : ScreenImageList) {
        std::string screenName = DataFileName(screen.indexFile);
        screenName.resize(screenName.size() - 4);
        if (SameIgnoringCase(name, screenName)) {
            return NoteForDataFolder(folder);
        }
        screens += (screens.empty() ? "" : " or ") + ShownName(NameInFolder(folder, screenName));
    }
    if (name.find('.') != std::string::npos && name[0] != '.') {
        return "note: BASE " + ShownName(base) + " has an extension, so the pair is " +
               ShownName(base + ".chk") + " + .cma, which orvessa never reads; BASE is the pair's name "
               "without one: " + screens + "\n";
    }
    return "note: orvessa shows only its " + ScreenCountInWords() + " screens, so it will not show " +
           ShownName(base) + " (import into " + screens + " to see it)\n";
}
