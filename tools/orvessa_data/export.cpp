// orvessa-data export BASE OUT.png: a screen pair as the program would show
// it, written as an indexed PNG whose palette is the colour map.
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "tools/orvessa_data/data_tool.h"
#include "files/data_file.h"
#include "files/native_files.h"
#include "screen/screen_buffer.h"
#include "tools/orvessa_data/file_steps.h"
#include "tools/orvessa_data/pair_files.h"

// Also a section of the manual page: packaging/orvessa-data-man reads it by
// the layout written down beside IsHelpArgument (data_tool.h).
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
    "a pair half replaced read as one picture. A BASE of which neither file is\n"
    "there is refused. An existing OUT.png is replaced only by a whole new one.\n";

// libpng's errors while writing: keep the text, jump back.
static void PngWriteError(png_structp png, png_const_charp message)
{
    char* text = static_cast<char*>(png_get_error_ptr(png));
    snprintf(text, 200, "%s", message);
    png_longjmp(png, 1);
}

// Export writes one file at a time: the first of the signal's clean-up slots.
static const int EXPORT_SLOT = 0;

// The PNG is made in memory and then written out in one go, so that what
// reaches the disk is either all of it or nothing that replaced anything.
static void AppendPngBytes(png_structp png, png_bytep data, png_size_t size)
{
    std::vector<unsigned char>* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

static void FlushNothing(png_structp) {}

// The indexed PNG's bytes; false with *problem on any failure.
static bool MakeIndexedPng(const unsigned char* indices, const unsigned char* colourMap,
                           std::vector<unsigned char>* bytes, std::string* problem)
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
        *problem = std::string("cannot make the PNG (") + message + ")";
        return false;
    }
    png_set_write_fn(png, bytes, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// OUT that is not a file (a FIFO, a terminal, /dev/stdout) takes the bytes
// as they come: there is nothing there to replace. The open does not wait:
// a FIFO nobody reads is refused (ENXIO) instead of holding the tool for
// ever. Windows' device names (NUL, CON, COM1) are refused: the system
// takes any bytes written there and keeps none, which would pass for an
// export.
static bool WriteToStream(const char* path, const std::vector<unsigned char>& bytes, std::string* problem)
{
#ifdef _WIN32
    (void)path;
    (void)bytes;
    *problem = "is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9) in every folder, "
               "which keeps nothing written to it; give the PNG another name, e.g. residenz.png";
    return false;
#else
    int descriptor = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int flags = descriptor >= 0 ? fcntl(descriptor, F_GETFL) : -1;
    bool written = flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                   WriteWholly(descriptor, bytes.data(), bytes.size());
    int error = errno;
    if (descriptor >= 0 && !CloseFile(descriptor) && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        *problem = std::string("cannot be written (") + strerror(error) + ")";
    }
    return written;
#endif
}

// A file OUT is replaced as import replaces a pair: the PNG goes to a
// temporary file beside it, on the disk and closed before it is renamed
// over OUT, so OUT is the old file or the new one whatever happens (a
// full disk, Ctrl-C, a kill), never cut and never gone. The temporary's
// name says whose it is, for one a kill leaves behind.
static bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* problem)
{
    std::string folder, name;
    SplitPath(path, &folder, &name);
    CatchEndingSignals();
    std::string temporary;
    int error = 0;
    int descriptor = CreateRegisteredTemporary(NameInFolder(folder, "." + name + ".orvessa-export-XXXXXX"),
                                               EXPORT_SLOT, &temporary, &error);
    if (descriptor < 0) {
        RestoreEndingSignals();
        *problem = std::string("cannot be written (") + strerror(error) + "); nothing was written";
        return false;
    }
    bool written = SetNewFileMode(descriptor) && WriteWholly(descriptor, bytes.data(), bytes.size()) &&
                   FlushToDisk(descriptor);
    error = errno;
    bool closed = CloseFile(descriptor);
    if (written && !closed) {
        written = false;
        error = errno;
    }
    HoldEndingSignals();
    bool replaced = written && MoveIntoPlace(temporary.c_str(), path.c_str());
    if (written && !replaced) {
        error = errno;
    }
    if (!replaced) {
        RemoveFile(temporary.c_str());
        *problem = std::string(written ? "cannot be replaced (" : "cannot be written (") + strerror(error) + ")" +
                   "; it was left as it was";
    }
    ForgetTemporary(EXPORT_SLOT);
    ReleaseEndingSignals();
    RestoreEndingSignals();
    return replaced;
}

#ifdef _WIN32
// True when the name's last part holds a ':' past a drive's ("C:out.png"
// is a file; "out.png:x" a stream of out.png).
static bool NamesAStream(const char* output)
{
    std::string path = output;
    size_t slash = LastSeparatorIn(path);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (start == 0 && path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        start = 2;
    }
    return path.find(':', start) != std::string::npos;
}
#endif

// True when OUT is one of the pair's own files as the program opens them
// (its names found ignoring case): writing it would destroy the screen.
static bool IsPairFile(const std::string& base, const char* output)
{
    std::string target = ResolveDataPath(output);
    NativeFileStatus out;
    for (const char* extension : {".chk", ".cma"}) {
        std::string found = ResolveDataPath((base + extension).c_str());
        NativeFileStatus file;
#ifdef _WIN32
        // Windows' stat has no file numbers; the names are compared as the
        // system compares them, ignoring case.
        (void)out;
        (void)file;
        if (StatNativePath(found.c_str(), &file) == 0 && _stricmp(found.c_str(), target.c_str()) == 0) {
            return true;
        }
#else
        if (StatNativePath(found.c_str(), &file) == 0 && StatNativePath(target.c_str(), &out) == 0 &&
            file.st_dev == out.st_dev && file.st_ino == out.st_ino) {
            return true;
        }
#endif
    }
    return false;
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
    std::string base = PairBase(argv[0]);
    // Neither file there is a typo or the wrong folder, not a black screen
    // to write; one file missing still exports as the program shows it.
    NativeFileStatus info;
    if (StatNativePath(ResolveDataPath((base + ".chk").c_str()).c_str(), &info) != 0 &&
        StatNativePath(ResolveDataPath((base + ".cma").c_str()).c_str(), &info) != 0) {
        ReportProblem(base, "there is no such pair: neither " + ShownName(base + ".chk") + " nor " +
                                ShownName(base + ".cma") + " is there, so nothing was written "
                                "(orvessa-data check DIR says what a data folder holds)");
        return EXIT_FAILED;
    }
    if (IsPairFile(base, output)) {
        ReportProblem(output, "is a file of the pair " + base + " itself; give another name for the PNG");
        return EXIT_FAILED;
    }
    std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
    std::string notes;
    ReadScreenPairFiles(base, indices.data(), colourMap.data(), &notes);
    PrintErr(notes);
    std::vector<unsigned char> png;
    std::string problem;
    if (!MakeIndexedPng(indices.data(), colourMap.data(), &png, &problem)) {
        ReportProblem(output, problem);
        return EXIT_FAILED;
    }
    // A name that is there and not a file (nor a link to one) is written
    // to as it is; anything else is a file to replace, through any links.
    std::string target = output;
#ifdef _WIN32
    bool stream = IsWindowsDeviceName(output);
    if (NamesAStream(output)) {
        ReportProblem(output, "holds ':', which Windows takes for a hidden stream of a file that no program "
                              "shows; give the PNG a name without it, e.g. residenz.png");
        return EXIT_FAILED;
    }
#else
    bool exists = StatNativePath(output, &info) == 0;
    bool stream = exists && !S_ISREG(info.st_mode);
    char* real = exists && !stream ? realpath(output, nullptr) : nullptr;
    if (real != nullptr) {
        target = real;
        free(real);
    }
#endif
    bool written = stream ? WriteToStream(output, png, &problem) : ReplaceFile(target, png, &problem);
    if (!written) {
        ReportProblem(output, problem);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}
