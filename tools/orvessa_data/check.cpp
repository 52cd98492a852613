// orvessa-data check DIR: what the program, started in DIR, will make of
// each file it reads, found by the program's own case-blind resolution and
// judged by the decoder's and the bitmap loader's own rules.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/input_file.h"
#include "files/data_file.h"
#include "files/dib_loader.h"
#include "files/names.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"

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

// One line for a file of a screen pair; false when the program will read
// zeros for some of it.
static bool CheckScreenFile(const char* name, unsigned long long expected)
{
    FileFacts facts = LookAt(name);
    std::string line = NameOf(name, facts) + ": ";
    bool whole = false;
    if (!facts.exists) {
        line += "missing: read as " + GroupDigits(expected) + " zero bytes";
    } else if (!facts.regular) {
        line += "not a regular file (" + facts.kind + "): read as " + GroupDigits(expected) + " zero bytes";
    } else if (!facts.opens) {
        line += "found but cannot be opened (" + std::string(strerror(facts.openError)) + "): read as " +
                GroupDigits(expected) + " zero bytes";
    } else {
        line += "found, " + GroupDigits(facts.size) + " bytes of " + GroupDigits(expected) + ": ";
        if (facts.size < expected) {
            line += "zero-filled after byte " + GroupDigits(facts.size);
        } else if (facts.size > expected) {
            line += "cut, the bytes past " + GroupDigits(expected) + " are not read";
            whole = true;
        } else {
            line += "shown as is";
            whole = true;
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
        screensWhole = CheckScreenFile(entry.indexFile, SCREEN_PIXELS) && screensWhole;
        screensWhole = CheckScreenFile(entry.colourMapFile, COLOUR_MAP_BYTES) && screensWhole;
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
