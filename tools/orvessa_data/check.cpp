// orvessa-data check DIR: what the program, started in DIR, will make of
// each file it reads, found by the program's own case-blind resolution and
// judged by the decoder's and the bitmap loader's own rules.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/input_file.h"
#include "files/data_file.h"
#include "files/dib_loader.h"
#include "files/names.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"

static const char CHECK_HELP[] =
    "usage: orvessa-data check DIR\n"
    "\n"
    "Says, one line a file, what orvessa started in DIR will make of the files\n"
    "it reads (DIR/data/residenz.chk, .cma, DIR/data/taverne.chk, .cma and\n"
    "DIR/Data/vrq.bmp, names found ignoring case as orvessa finds them): found\n"
    "or missing, its size against the expected one, and what orvessa does with\n"
    "it. Exit status 1 when orvessa would not start (no usable cube bitmap) or\n"
    "would show a screen partly or wholly filled with zeros; else 0.\n"
    "  orvessa-data check .\n";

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
    struct stat info;
    if (stat(facts.resolved.c_str(), &info) == 0) {
        facts.exists = true;
        facts.regular = S_ISREG(info.st_mode);
        facts.size = static_cast<unsigned long long>(info.st_size);
        facts.kind = facts.regular ? "" : DescribeFileKind(info.st_mode);
    }
    FILE* file = OpenDataFile(name, "rb");
    if (file) {
        facts.opens = true;
        fclose(file);
    } else if (facts.regular) {
        FILE* again = fopen(facts.resolved.c_str(), "rb");
        facts.openError = again ? 0 : errno;
        if (again) {
            fclose(again);
        }
    }
    return facts;
}

// The name as the program spells it, and the entry it found when the case differs.
static std::string NameOf(const char* name, const FileFacts& facts)
{
    return facts.resolved == name || !facts.exists ? std::string(name)
                                                   : std::string(name) + " (found as " + facts.resolved + ")";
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
    printf("%s\n", line.c_str());
    line = NameOf(entry.colourMapFile, colourMap) + ": " +
           DescribeScreenFile(colourMap, COLOUR_MAP_BYTES, colourMapTrailer, &readable) + ": ";
    if (read.coloursFromIndexFile) {
        line += std::string("not used: not the colour map imported with ") + entry.indexFile +
                ", whose own copy of its colours is shown (an import was cut short; import again to "
                "replace both)";
    } else if (!readable) {
        line += "read as " + GroupDigits(COLOUR_MAP_BYTES) + " zero bytes";
        whole = false;
    } else {
        whole = SizeVerdict(colourMap, COLOUR_MAP_BYTES, colourMapTrailer, &line) && whole;
        if (read.colourMapTagged && !read.indexTagged) {
            line += std::string(", though ") + entry.indexFile + " was not imported with it";
        }
    }
    printf("%s\n", line.c_str());
    return whole;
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
        printf("%s\n", line.c_str());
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
    printf("%s\n", line.c_str());
    return true;
}

// Enters DIR, judges each file there, and sums up whether the program starts and shows both screens
// whole.
int RunCheck(int argc, char** argv)
{
    if (argc == 1 && IsHelpArgument(argv[0])) {
        fputs(CHECK_HELP, stdout);
        return EXIT_DONE;
    }
    if (argc != 1 || (argv[0][0] == '-' && argv[0][1] != '\0')) {
        ReportUsage("check", argc == 1 ? std::string("unknown option '") + argv[0] + "'"
                                       : "check takes one folder: orvessa-data check DIR");
        return EXIT_USAGE;
    }
    // The program resolves its names from its current directory; so does
    // this, from DIR.
    if (chdir(argv[0]) != 0) {
        ReportProblem(argv[0], std::string("cannot be entered (") + strerror(errno) + ")");
        return EXIT_FAILED;
    }
    bool screensWhole = true;
    for (const ScreenImageFiles& entry : ScreenImageList) {
        screensWhole = CheckScreenPair(entry) && screensWhole;
    }
    bool starts = CheckCubeBitmap();
    if (!starts) {
        printf("orvessa will not start in %s\n", argv[0]);
    } else if (!screensWhole) {
        printf("orvessa will start in %s, but shows zeros for part of a screen\n", argv[0]);
    } else {
        printf("orvessa will start in %s and show both screens as they are\n", argv[0]);
    }
    return starts && screensWhole ? EXIT_DONE : EXIT_FAILED;
}
