// orvessa-data export BASE OUT.png: a screen pair as the program would show
// it, written as an indexed PNG whose palette is the colour map.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "tools/orvessa_data/data_tool.h"
#include "files/native_files.h"
#include "screen/screen_buffer.h"
#include "tools/orvessa_data/screen_files.h"

static const char EXPORT_HELP[] =
    "usage: orvessa-data export BASE OUT.png\n"
    "\n"
    "Writes the screen pair BASE.chk + BASE.cma as OUT.png: 640 x 480, 8-bit\n"
    "indexed, with the 256 colours of the colour map as its palette, e.g.\n"
    "  orvessa-data export data/residenz residenz.png\n"
    "(BASE may end in .chk or .cma: data/residenz.chk is data/residenz.)\n"
    "The pair is read as orvessa reads it: names found ignoring case, a file\n"
    "that is missing or short read as zeros (said on standard error), bytes\n"
    "past 307,200 and 768 ignored but for the trailers import adds, which make\n"
    "a pair half replaced read as one picture.\n";

// libpng's errors while writing: keep the text, jump back.
static void PngWriteError(png_structp png, png_const_charp message)
{
    char* text = static_cast<char*>(png_get_error_ptr(png));
    snprintf(text, 200, "%s", message);
    png_longjmp(png, 1);
}

// Writes the indexed PNG; false with *problem on any failure.
static bool WriteIndexedPng(FILE* file, const unsigned char* indices, const unsigned char* colourMap,
                            std::string* problem)
{
    char message[200] = "";
    png_color palette[256];
    std::vector<png_bytep> rows(SCREEN_HEIGHT);
    for (int i = 0; i < 256; ++i) {
        palette[i] = {colourMap[3 * i], colourMap[3 * i + 1], colourMap[3 * i + 2]};
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        rows[y] = const_cast<png_bytep>(indices + size_t(y) * SCREEN_WIDTH);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngWriteError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *problem = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *problem = std::string("cannot write the PNG (") + message + ")";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Opens OUT.png for writing. The open does not wait: a FIFO nobody reads
// is refused (ENXIO) instead of holding the tool for ever; one with a
// reader is written to. *regular says whether it is a file of its own,
// which a failed write may remove again (a device named as OUT.png must
// not be deleted).
static FILE* OpenOutputFile(const char* path, bool* regular)
{
    *regular = false;
#ifdef _WIN32
    FILE* file = OpenNativeStream(path, "wb");
    *regular = file != nullptr;
    return file;
#else
    int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat info;
    int flags = fcntl(descriptor, F_GETFL);
    FILE* file = nullptr;
    if (fstat(descriptor, &info) == 0 && flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        *regular = S_ISREG(info.st_mode);
        file = fdopen(descriptor, "wb");
    }
    if (!file) {
        int error = errno;
        close(descriptor);
        errno = error;
    }
    return file;
#endif
}

// Reads the pair by the program's rules, says what was missing, and writes the PNG (removed again
// on failure).
int RunExport(int argc, char** argv)
{
    if (argc >= 1 && IsHelpArgument(argv[0])) {
        PrintOut(EXPORT_HELP);
        return EXIT_DONE;
    }
    for (int i = 0; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            ReportUsage("export", std::string("unknown option '") + argv[i] + "'");
            return EXIT_USAGE;
        }
    }
    if (argc != 2) {
        ReportUsage("export",
                    "export needs BASE and OUT.png: orvessa-data export data/residenz residenz.png");
        return EXIT_USAGE;
    }
    const char* output = argv[1];
    std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
    std::string notes;
    ReadScreenFiles(PairBase(argv[0]), indices.data(), colourMap.data(), &notes);
    PrintErr(notes);
    bool regular = false;
    FILE* file = OpenOutputFile(output, &regular);
    if (!file) {
        ReportProblem(output, std::string("cannot be written (") + strerror(errno) + ")");
        return EXIT_FAILED;
    }
    std::string problem;
    bool written = WriteIndexedPng(file, indices.data(), colourMap.data(), &problem);
    int writeError = errno;
    if (fclose(file) != 0 && written) {
        written = false;
        problem = std::string("cannot be written (") + strerror(errno) + ")";
    } else if (!written && problem.empty()) {
        problem = std::string("cannot be written (") + strerror(writeError) + ")";
    }
    if (!written) {
        if (regular) {
            RemoveNativeFile(output);
        }
        ReportProblem(output, problem);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}
