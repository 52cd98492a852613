// orvessa-data check DIR: what the program, started in DIR, will make of
// each file it reads, found by the program's own case-blind resolution and
// judged by the decoder's and the bitmap loader's own rules.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <vector>
#ifndef _WIN32
#include <dirent.h>
#include <strings.h>
#endif

#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/input_file.h"
#include "files/data_file.h"
#include "files/dib_loader.h"
#include "files/names.h"
#include "files/native_files.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"

// The screens are named from their list; the paragraph is filled to the
// help's width (the manual page fills it again). Also a section of the
// manual page: packaging/orvessa-data-man reads it by the layout written
// down beside IsHelpArgument (data_tool.h).
static std::string CheckHelp()
{
    return "usage: orvessa-data check DIR\n"
           "\n" +
           FillLines("Says, one line a file, what orvessa started in DIR will make of the files it reads (" +
                         ScreenFilesInWords("DIR/data/") +
                         " and DIR/Data/vrq.bmp, names found ignoring case as orvessa finds them): found or "
                         "missing, its size against the expected one, and what orvessa does with it. Exit "
                         "status 1 when orvessa would not start (no usable cube bitmap) or would show a screen "
                         "partly or wholly filled with zeros; else 0. One line says whether the screens share "
                         "one colour map (the same 768 bytes of colours), as a game's screens do for its "
                         "palette effects. A DIR that holds the data files itself, "
                         "without a data folder, is said to be one.",
                     HELP_COLUMNS) +
           "  orvessa-data check .\n";
}

#ifdef _WIN32
// What separates the folders of the names check composes itself.
static const char SEPARATOR = '\\';
#else
static const char SEPARATOR = '/';
#endif

// What stat says of a resolved name, and how the program's open fares.
struct FileFacts {
    bool exists;
    bool regular;
    bool opens;
    int openError;  // errno of a regular file that would not open
    unsigned long long size;
    std::string resolved;
    std::string kind;  // what a file that is not regular is: "a FIFO", ...
};

// Resolves the name as the program does and looks at what it finds.
static FileFacts LookAt(const char* name)
{
    FileFacts facts = {false, false, false, 0, 0, ResolveDataPath(name), ""};
    NativeFileStatus info;
    if (StatNativePath(facts.resolved.c_str(), &info) == 0) {
        facts.exists = true;
        facts.regular = (info.st_mode & S_IFMT) == S_IFREG;
        facts.size = static_cast<unsigned long long>(info.st_size);
        facts.kind = facts.regular ? "" : DescribeFileKind(info.st_mode);
    }
    FILE* file = OpenDataFile(name, "rb");
    if (file) {
        facts.opens = true;
        fclose(file);
    } else if (facts.regular) {
        FILE* again = OpenNativeStream(facts.resolved.c_str(), "rb");
        facts.openError = again ? 0 : errno;
        if (again) {
            fclose(again);
        }
    }
    return facts;
}

// The name as the program spells it, and the entry it found when the case
// differs, with the system's separators.
static std::string NameOf(const char* name, const FileFacts& facts)
{
    return facts.resolved == name || !facts.exists
               ? ShownName(name)
               : ShownName(name) + " (found as " + ShownName(facts.resolved) + ")";
}

// What is found in a file of a pair's place, before the verdict: "found,
// 768 bytes of 768" (and the trailer import adds), "missing", ...; *readable
// when it is a regular file the program opens.
static std::string DescribeScreenFile(const FileFacts& facts, unsigned long long expected, size_t trailer,
                                      bool* readable)
{
    *readable = false;
    if (!facts.exists) {
        return "missing";
    }
    if (!facts.regular) {
        return "not a regular file (" + facts.kind + ")";
    }
    if (!facts.opens) {
        return "found but cannot be opened (" + std::string(strerror(facts.openError)) + ")";
    }
    *readable = true;
    if (trailer > 0) {
        return "found, " + GroupDigits(expected) + " bytes of " + GroupDigits(expected) + " and the " +
               GroupDigits(trailer) + "-byte trailer import adds";
    }
    return "found, " + GroupDigits(facts.size) + " bytes of " + GroupDigits(expected);
}

// The verdict on a readable file of a pair read from its own bytes: short,
// long, or whole; false when the program reads zeros for part of it.
static bool SizeVerdict(const FileFacts& facts, unsigned long long expected, size_t trailer, std::string* line)
{
    unsigned long long whole = expected + trailer;
    if (facts.size < expected) {
        *line += "zero-filled after byte " + GroupDigits(facts.size);
        return false;
    }
    if (facts.size > whole) {
        *line += "cut, the bytes past " + GroupDigits(whole) + " are not read";
    } else {
        *line += "shown as is";
    }
    return true;
}

// A line for each other file beside the one the program opens whose name
// differs only in case (residenz.chk beside RESIDENZ.CHK): the program
// reads only the one it found, so an import into the other never shows.
// Windows' names ignore case; there are no such twins there.
static void SayTwins(const FileFacts& facts)
{
#ifndef _WIN32
    if (!facts.exists) {
        return;
    }
    size_t slash = facts.resolved.rfind('/');
    std::string folder = slash == std::string::npos ? "." : facts.resolved.substr(0, slash);
    std::string name = slash == std::string::npos ? facts.resolved : facts.resolved.substr(slash + 1);
    DIR* listing = opendir(folder.c_str());
    while (struct dirent* entry = listing ? readdir(listing) : nullptr) {
        std::string other = entry->d_name;
        if (other != name && strcasecmp(other.c_str(), name.c_str()) == 0) {
            PrintOut(ShownName(NameInFolder(folder, other)) + ": also there, its name differing only in case: " +
                     "orvessa reads " + ShownName(facts.resolved) + " alone (remove one of the two)\n");
        }
    }
    if (listing) {
        closedir(listing);
    }
#else
    (void)facts;
#endif
}

// One line for each file of a screen pair, read as the program reads the
// two together (screen_pair.h); false when the program will read zeros
// for some of either.
static bool CheckScreenPair(const ScreenImageFiles& entry)
{
    std::vector<unsigned char> indexFile(INDEX_FILE_READ_BYTES), colourMapFile(COLOUR_MAP_FILE_READ_BYTES);
    ScreenPairRead read;
    ReadScreenPair(entry.indexFile, entry.colourMapFile, indexFile.data(), colourMapFile.data(), &read);
    FileFacts index = LookAt(entry.indexFile), colourMap = LookAt(entry.colourMapFile);
    size_t indexTrailer = read.indexTagged ? INDEX_TRAILER_BYTES : 0;
    size_t colourMapTrailer = read.colourMapTagged ? COLOUR_MAP_TRAILER_BYTES : 0;
    bool readable = false;
    std::string line = NameOf(entry.indexFile, index) + ": " +
                       DescribeScreenFile(index, SCREEN_PIXELS, indexTrailer, &readable) + ": ";
    bool whole = readable && SizeVerdict(index, SCREEN_PIXELS, indexTrailer, &line);
    if (!readable) {
        line += "read as " + GroupDigits(SCREEN_PIXELS) + " zero bytes";
    }
    PrintOut(line + "\n");
    SayTwins(index);
    line = NameOf(entry.colourMapFile, colourMap) + ": " +
           DescribeScreenFile(colourMap, COLOUR_MAP_BYTES, colourMapTrailer, &readable) + ": ";
    if (read.coloursFromIndexFile) {
        line += "not used: not the colour map imported with " + ShownName(entry.indexFile) +
                ", whose own copy of its colours is shown (an import was cut short; import again to "
                "replace both)";
    } else if (!readable) {
        line += "read as " + GroupDigits(COLOUR_MAP_BYTES) + " zero bytes";
        whole = false;
    } else {
        whole = SizeVerdict(colourMap, COLOUR_MAP_BYTES, colourMapTrailer, &line) && whole;
        if (read.colourMapTagged && !read.indexTagged) {
            line += ", though " + ShownName(entry.indexFile) + " was not imported with it";
        }
    }
    PrintOut(line + "\n");
    SayTwins(colourMap);
    return whole;
}

// The 768 colour bytes the program shows a pair in (its .cma's, or the
// index file's copy of them); false when it would show zeros for some.
static bool ShownColours(const ScreenImageFiles& entry, std::vector<unsigned char>* colours)
{
    std::vector<unsigned char> indexFile(INDEX_FILE_READ_BYTES), colourMapFile(COLOUR_MAP_FILE_READ_BYTES);
    ScreenPairRead read;
    ReadScreenPair(entry.indexFile, entry.colourMapFile, indexFile.data(), colourMapFile.data(), &read);
    colours->assign(colourMapFile.begin(), colourMapFile.begin() + COLOUR_MAP_BYTES);
    return read.coloursFromIndexFile || read.colourMapBytes == COLOUR_MAP_BYTES;
}

// A pair's name without its file's extension: data/residenz.
static std::string PairNameOf(const char* fileName)
{
    std::string name = ShownName(fileName);
    return name.substr(0, name.size() - 4);
}

// One line on whether the screens are shown in one colour map, as a game's
// screens are: a palette effect meant for all works only then. When they
// differ, a line for each screen whose map is not the first's. Nothing when
// any would show zeros for its colours.
static void SayWhetherScreensShareColours()
{
    std::vector<std::vector<unsigned char>> colours(SCREEN_COUNT);
    std::string names;
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        if (!ShownColours(ScreenImageList[entry], &colours[size_t(entry)])) {
            return;
        }
        names += (entry == 0 ? "" : entry + 1 == SCREEN_COUNT ? " and " : ", ") +
                 PairNameOf(ScreenImageList[entry].indexFile);
    }
    if (std::all_of(colours.begin(), colours.end(), [&](const std::vector<unsigned char>& map) { return map == colours[0]; })) {
        PrintOut(names + " share one colour map (the same 768 bytes)\n");
        return;
    }
    std::string first = PairNameOf(ScreenImageList[0].indexFile);
    for (int entry = 1; entry < SCREEN_COUNT; ++entry) {
        const std::vector<unsigned char>& other = colours[size_t(entry)];
        if (other == colours[0]) {
            continue;
        }
        int differing = 0;
        for (size_t i = 0; i < COLOUR_MAP_BYTES; i += 3) {
            differing += memcmp(&colours[0][i], &other[i], 3) != 0;
        }
        std::string name = PairNameOf(ScreenImageList[entry].indexFile);
        PrintOut(first + " and " + name + " have colour maps of their own (" + std::to_string(differing) +
                 " of 256 entries differ); to share one, import onto it: orvessa-data import --palette " + first +
                 " PICTURE " + name + "\n");
    }
}

// True for the power-of-two sides OpenGL 1.1 textures need.
static bool IsPowerOfTwo(int32_t side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

// The bitmap's depth from its info header, for the description only: the
// loader has already judged the file when this is asked. 0 when unreadable.
static int BitmapDepth(const char* name)
{
    unsigned char header[30] = {};
    FILE* file = OpenDataFile(name, "rb");
    size_t got = file ? fread(header, 1, sizeof header, file) : 0;
    if (file) {
        fclose(file);
    }
    if (got < sizeof header) {
        return 0;
    }
    // The 12-byte core header keeps its depth at offset 10, all later ones at 14.
    bool core = header[14] == 12 && header[15] == 0 && header[16] == 0 && header[17] == 0;
    const unsigned char* depth = header + 14 + (core ? 10 : 14);
    return depth[0] | (depth[1] << 8);
}

// The loader's box text without the newline its open failure ends with.
static std::string TrimmedBoxText(const char* text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) {
        trimmed.pop_back();
    }
    return trimmed;
}

// One line for the cube bitmap, loaded as the program loads it, the
// loader's box and its cause as text; false when the program would not
// start.
static bool CheckCubeBitmap()
{
    FileFacts facts = LookAt(CUBE_BITMAP_PATH);
    std::string line = NameOf(CUBE_BITMAP_PATH, facts) + ": ";
    if (!facts.exists) {
        line += "missing";
    } else if (!facts.regular) {
        line += "not a regular file (" + facts.kind + ")";
    } else if (!facts.opens) {
        line += "found but cannot be opened (" + std::string(strerror(facts.openError)) + ")";
    } else {
        line += "found, " + GroupDigits(facts.size) + " bytes";
    }
    // As the renderer loads it (LoadBitmapImage): a file that does not open
    // is not handed to the loader, so no box comes before the render
    // window's own.
    DibFailure failure;
    FILE* opened = OpenDataFile(CUBE_BITMAP_PATH, "r");
    RgbImage* image = opened ? LoadDibFile(CUBE_BITMAP_PATH, &failure) : nullptr;
    if (opened) {
        fclose(opened);
    }
    if (!image) {
        line += !opened ? std::string(": orvessa will not start (\"Initialization Failed.\")")
                        : ": the bitmap loader refuses it (\"" + TrimmedBoxText(failure.boxText) +
                              "\": " + failure.cause +
                              "; then \"Initialization Failed.\"): orvessa will not start";
        PrintOut(line + "\n");
        return false;
    }
    line += ": a " + std::to_string(image->width) + " \u00d7 " + std::to_string(image->height);
    int depth = BitmapDepth(CUBE_BITMAP_PATH);
    if (depth > 0) {
        line += ", " + std::to_string(depth) + "-bit";
    }
    line += " BMP: shown on the cube";
    if (!IsPowerOfTwo(image->width) || !IsPowerOfTwo(image->height)) {
        line += " (its sides are not powers of two, which OpenGL 1.1 may refuse)";
    }
    free(image->pixels);
    free(image);
    PrintOut(line + "\n");
    return true;
}

// True when the name is data in any case: the folder the program reads,
// found ignoring case as it finds it.
static bool IsDataFolderName(const std::string& name)
{
    static const char DATA[] = "data";
    if (name.size() != sizeof DATA - 1) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (c != DATA[i]) {
            return false;
        }
    }
    return true;
}

// The data files the current folder holds itself, as found ignoring case,
// when it has no data folder: a data folder given where the folder above it
// belongs. Empty when there is a data folder or none of the files.
static std::vector<std::string> LooseDataFiles()
{
    NativeFileStatus info;
    std::string dataFolder = ResolveDataPath("data");
    if (StatNativePath(dataFolder.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) {
        return {};
    }
    std::vector<const char*> names;
    for (const ScreenImageFiles& entry : ScreenImageList) {
        names.push_back(entry.indexFile);
        names.push_back(entry.colourMapFile);
    }
    names.push_back(CUBE_BITMAP_PATH);
    std::vector<std::string> found;
    for (const char* name : names) {
        std::string resolved = ResolveDataPath(DataFileName(name));
        if (StatNativePath(resolved.c_str(), &info) == 0) {
            found.push_back(resolved);
        }
    }
    return found;
}

// With no data folder in DIR: the folders below it that hold one (check
// given a folder one level too high), or the command that makes one.
static void SayWhereTheDataFolderIs(const std::string& folder)
{
    NativeFileStatus info;
    std::string dataFolder = ResolveDataPath("data");
    if (StatNativePath(dataFolder.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) {
        return;
    }
    std::vector<std::string> below;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().u8string();
        std::error_code kind;
        if (!entry->is_directory(kind)) {
            continue;
        }
        for (std::filesystem::directory_iterator inner(entry->path(), kind), last; !kind && inner != last;
             inner.increment(kind)) {
            std::string innerName = inner->path().filename().u8string();
            std::error_code innerKind;
            if (inner->is_directory(innerKind) && innerName.size() == 4 &&
                tolower(static_cast<unsigned char>(innerName[0])) == 'd' &&
                tolower(static_cast<unsigned char>(innerName[1])) == 'a' &&
                tolower(static_cast<unsigned char>(innerName[2])) == 't' &&
                tolower(static_cast<unsigned char>(innerName[3])) == 'a') {
                below.push_back(name);
                break;
            }
        }
    }
    std::sort(below.begin(), below.end());
    for (const std::string& name : below) {
        std::string holder = NameInFolder(folder, name);
        PrintOut("there is no data folder in " + folder + ", but " + ShownName(holder) +
                 " holds one: orvessa-data check " + ShownName(holder) + " (and start orvessa there)\n");
    }
    if (below.empty()) {
        PrintOut("there is no data folder in " + folder + ": orvessa-data sample " +
                 ShownName(NameInFolder(folder, "data")) + " writes one with the sample screens\n");
    }
}

// The folder that holds DIR, spelled as the user would: DIR without its
// last part, or DIR/.. when that part is . or .. itself.
static std::string ParentOf(std::string folder)
{
#ifdef _WIN32
    const char* separators = "/\\";
#else
    const char* separators = "/";
#endif
    while (folder.size() > 1 && strchr(separators, folder.back())) {
        folder.pop_back();
    }
    size_t cut = LastSeparatorIn(folder);
    std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
    if (last == "." || last == "..") {
        return folder == "." ? std::string("..") : folder + SEPARATOR + "..";
    }
    if (cut == std::string::npos) {
        return ".";
    }
    std::string parent = folder.substr(0, cut);
    if (parent.empty() || parent.back() == ':') {
        // The root, or a drive's root: its separator is the folder.
        parent += folder[cut];
    }
    return parent;
}

// Says that DIR, which holds the files itself, is a data folder given in
// its parent's place: how the program started in DIR fares, and where it
// would read the files.
static void SayLooseDataFiles(const std::string& folder, const std::vector<std::string>& found)
{
    std::string list;
    for (const std::string& name : found) {
        list += (list.empty() ? "" : ", ") + name;
    }
    PrintOut(folder + " holds the data files itself (" + list + ") but no data folder: orvessa started in " +
             folder + " would not find them and would not start\n");
    std::error_code error;
    std::string name = std::filesystem::current_path(error).filename().u8string();
    std::string parent = ParentOf(folder);
    if (IsDataFolderName(name)) {
        PrintOut("orvessa started in the folder above reads them as " + ShownName("data/...") +
                 ": orvessa-data check " + parent + "\n");
    } else {
        PrintOut("orvessa reads them from a folder named data: rename " + name +
                 " to data and orvessa-data check " + parent + ", or move them into " + folder + SEPARATOR +
                 "data\n");
    }
}

// Enters DIR, judges each file there, and sums up whether the program starts and shows both screens
// whole.
int RunCheck(int argc, char** argv)
{
    if (argc == 1 && IsHelpArgument(argv[0])) {
        PrintOut(CheckHelp());
        return EXIT_DONE;
    }
    if (argc != 1 || (argv[0][0] == '-' && argv[0][1] != '\0')) {
        ReportUsage("check", argc == 1 ? std::string("unknown option '") + argv[0] + "'"
                                       : "check takes one folder: orvessa-data check DIR");
        return EXIT_USAGE;
    }
    // The program resolves its names from its current directory; so does
    // this, from DIR.
    if (ChangeNativeFolder(argv[0]) != 0) {
        ReportProblem(argv[0], std::string("cannot be entered (") + strerror(errno) + ")");
        return EXIT_FAILED;
    }
    std::vector<std::string> loose = LooseDataFiles();
    if (!loose.empty()) {
        SayLooseDataFiles(argv[0], loose);
        return EXIT_FAILED;
    }
    bool screensWhole = true;
    for (const ScreenImageFiles& entry : ScreenImageList) {
        screensWhole = CheckScreenPair(entry) && screensWhole;
    }
    SayWhetherScreensShareColours();
    bool starts = CheckCubeBitmap();
    std::string folder = argv[0];
    SayWhereTheDataFolderIs(folder);
    if (!starts) {
        PrintOut("orvessa will not start in " + folder + "\n");
    } else if (!screensWhole) {
        PrintOut("orvessa will start in " + folder + ", but shows zeros for part of a screen\n");
    } else {
        PrintOut("orvessa will start in " + folder + " and show both screens as they are\n");
    }
    return starts && screensWhole ? EXIT_DONE : EXIT_FAILED;
}
