// orvessa-data import IMAGE BASE: a picture turned into a screen pair,
// scaled when asked to, its colours kept, reduced to 256, or put onto a
// colour map that is given.
#include <cstdio>
#include <cstring>
#include <vector>
#ifndef _WIN32
#include <pthread.h>
#endif

#include "tools/orvessa_data/data_tool.h"
#include "files/data_file.h"
#include "tools/orvessa_data/file_steps.h"
#include "tools/orvessa_data/image_read.h"
#include "tools/orvessa_data/input_file.h"
#include "tools/orvessa_data/palette_map.h"
#include "tools/orvessa_data/quantise.h"
#include "tools/orvessa_data/quantiser_threads.h"
#include "tools/orvessa_data/resample.h"
#include "screen/screen_buffer.h"
#include "tools/orvessa_data/pair_files.h"

// Also a section of the manual page: packaging/orvessa-data-man reads it by
// the layout written down beside IsHelpArgument (data_tool.h).
static const char IMPORT_HELP[] =
    "usage: orvessa-data import [OPTIONS] IMAGE BASE\n"
    "\n"
    "Reads IMAGE and writes the screen pair BASE.chk (640 x 480 colour indices,\n"
    "top row first) and BASE.cma (256 RGB colours), e.g.\n"
    "  orvessa-data import photo.jpg data/taverne\n"
    "(BASE may end in .chk or .cma: data/taverne.chk is data/taverne.)\n"
    "\n"
    "IMAGE must be a regular file of at most 256 MiB: a PNG, JPEG, BMP, GIF\n"
    "(its first frame), PCX, LBM (ILBM or PBM) or TGA picture;\n"
    "its kind is told by its first bytes, not its name. A BMP is read by\n"
    "orvessa's own bitmap loader: what orvessa shows on its cube, import takes.\n"
    "\n"
    "An image of 640 x 480 is used as it is; any other size needs one of\n"
    "  --fit        scale it to fit inside the screen, centred on black bars\n"
    "  --fill       scale it to cover the screen, cropping the centre\n"
    "An indexed picture (a palette PNG, GIF or LBM, a BMP or PCX of 8 bits or\n"
    "fewer, a colour-mapped TGA) of 640 x 480 keeps its indices and colour\n"
    "map; scaled, it keeps its colour map and its pixels are put onto it\n"
    "anew. Any other image of at most 256 colours keeps them exactly; any\n"
    "other is reduced to 256 colours by libimagequant, dithered unless told\n"
    "otherwise:\n"
    "  --no-dither  give each pixel the nearest of the 256 colours instead\n"
    "\n"
    "A game's screens share one colour map, and its palette effects rely on\n"
    "the indices. To make a screen for such a map:\n"
    "  --palette MAP  put the picture onto MAP's 256 colours, kept as BASE.cma\n"
    "MAP is a .cma file (its first 768 bytes), a pair's BASE (its .cma) or an\n"
    "indexed picture (its colour map). Its colours are written byte for byte\n"
    "and in their order, and each pixel is given one of them, dithered unless\n"
    "--no-dither; a picture whose colours are all in MAP gets their indices\n"
    "exactly (of equal colours, the lowest). Two pictures onto one colour map:\n"
    "  orvessa-data import --palette game.cma hall.png data/residenz\n"
    "  orvessa-data import --palette data/residenz inn.gif data/taverne\n"
    "\n"
    "Transparency is laid on black. Both files are replaced together or not\n"
    "at all: on any failure, Ctrl-C or kill the old pair is left as it was or\n"
    "the new one is whole, and no file of the attempt remains. Each file ends\n"
    "with a trailer past the bytes orvessa reads as the picture (800 and 24\n"
    "bytes, the same tag in both, and a copy of the colours in BASE.chk), by\n"
    "which orvessa never shows one import's indices in another's colours.\n"
    "Imports into one folder take turns; one waits up to 5 seconds for another.\n"
#ifdef __linux__
    "\n"
    "libimagequant runs on at most four threads, which sleep while they wait;\n"
    "OMP_NUM_THREADS, OMP_WAIT_POLICY or GOMP_SPINCOUNT, when set, say otherwise.\n"
#endif
    ;
// The help is a plain literal with its numbers typed in, so changing either constant stops the
// build here until the text is changed as well.
static_assert(MAX_INPUT_MIB == 256, "the help states the input limit");
static_assert(QUANTISER_THREADS == 4, "the help states the thread count");

namespace {

struct ImportRequest {
    const char* image = nullptr;
    const char* base = nullptr;
    bool fit = false;
    bool fill = false;
    bool dither = true;
    const char* palette = nullptr;  // --palette MAP: the colour map to put the picture onto
};

}  // namespace

// Options and the two names in any order. False when the command ends
// here (help shown, or a usage message), with its status in *status.
static bool ParseImport(int argc, char** argv, ImportRequest* request, int* status)
{
    *status = EXIT_USAGE;
    int names = 0;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (IsHelpArgument(argument)) {
            PrintOut(IMPORT_HELP);
            *status = EXIT_DONE;
            return false;
        }
        if (strcmp(argument, "--fit") == 0) {
            request->fit = true;
        } else if (strcmp(argument, "--fill") == 0) {
            request->fill = true;
        } else if (strcmp(argument, "--no-dither") == 0) {
            request->dither = false;
        } else if (strcmp(argument, "--palette") == 0) {
            if (i + 1 == argc) {
                ReportUsage("import", "--palette needs a MAP: --palette data/residenz.cma");
                return false;
            }
            request->palette = argv[++i];
        } else if (strncmp(argument, "--palette=", 10) == 0) {
            request->palette = argument + 10;
        } else if (argument[0] == '-' && argument[1] != '\0') {
            ReportUsage("import", std::string("unknown option '") + argument + "'");
            return false;
        } else if (names == 0) {
            request->image = argument;
            ++names;
        } else if (names == 1) {
            request->base = argument;
            ++names;
        } else {
            ReportUsage("import", "import takes one IMAGE and one BASE");
            return false;
        }
    }
    if (request->fit && request->fill) {
        ReportUsage("import", "--fit and --fill exclude each other");
        return false;
    }
    if (names != 2) {
        ReportUsage("import", "import needs IMAGE and BASE: orvessa-data import photo.jpg data/taverne");
        return false;
    }
    return true;
}

// The picture as 640 x 480 RGB, scaled when it is another size; false
// with the message already given.
static bool ScreenRgb(const ImportRequest& request, const DecodedImage& image, std::vector<unsigned char>* rgb,
                      std::string* how)
{
    *rgb = ImageAsRgb(image);
    if (image.width == SCREEN_WIDTH && image.height == SCREEN_HEIGHT) {
        return true;
    }
    std::vector<unsigned char> screen;
    ScreenFit fit = request.fit ? ScreenFit::FIT : ScreenFit::FILL;
    if (!ScaleToScreen(rgb->data(), image.width, image.height, fit, &screen)) {
        ReportProblem(request.image, "the resampler failed (out of memory?)");
        return false;
    }
    rgb->swap(screen);
    *how = request.fit ? "fitted, " : "filled, ";
    return true;
}

// The screen put onto a colour map that is kept as it is: the one given
// with --palette, or a scaled indexed picture's own.
static bool RemapScreen(const ImportRequest& request, const std::vector<unsigned char>& rgb,
                        const unsigned char* givenMap, const char* whose, unsigned char* indices,
                        unsigned char* colourMap, std::string* how)
{
    bool exact = false;
    std::string problem;
    if (!RemapOntoColourMap(rgb.data(), givenMap, request.dither, indices, &exact, &problem)) {
        ReportProblem(request.image, problem);
        return false;
    }
    memcpy(colourMap, givenMap, COLOUR_MAP_BYTES);
    *how += std::string(whose) + (exact            ? ", every colour in it"
                                  : request.dither ? ", dithered"
                                                   : ", not dithered");
    return true;
}

// The screen's indices and colour map from the decoded picture (onto
// givenMap when there is one); false with the message already given.
static bool MakeScreenImage(const ImportRequest& request, const DecodedImage& image, const unsigned char* givenMap,
                       unsigned char* indices, unsigned char* colourMap, std::string* how)
{
    if (!givenMap && image.indexed && image.width == SCREEN_WIDTH && image.height == SCREEN_HEIGHT) {
        memcpy(indices, image.pixels.data(), SCREEN_PIXELS);
        memcpy(colourMap, image.palette, COLOUR_MAP_BYTES);
        *how = "its own palette kept";
        return true;
    }
    std::vector<unsigned char> rgb;
    if (!ScreenRgb(request, image, &rgb, how)) {
        return false;
    }
    if (givenMap) {
        return RemapScreen(request, rgb, givenMap, "onto the colour map given", indices, colourMap, how);
    }
    if (image.indexed) {
        // Scaling blends neighbouring pixels: the indices cannot survive it, but the colours can.
        return RemapScreen(request, rgb, image.palette, "its own colour map kept", indices, colourMap, how);
    }
    bool exact = false;
    std::string problem;
    if (!QuantiseScreen(rgb.data(), request.dither, indices, colourMap, &exact, &problem)) {
        ReportProblem(request.image, problem);
        return false;
    }
    *how += exact            ? "every colour kept"
            : request.dither ? "256 colours, dithered"
                             : "256 colours, not dithered";
    return true;
}

// Decodes, refuses another size without --fit or --fill, makes the screen and writes the pair
// whole.
static int ImportPicture(int argc, char** argv)
{
    ImportRequest request;
    int status = EXIT_DONE;
    if (!ParseImport(argc, argv, &request, &status)) {
        return status;
    }
    // The map first: a wrong MAP is said before the picture is decoded.
    std::string problem;
    std::vector<unsigned char> givenMap;
    if (request.palette) {
        givenMap.resize(COLOUR_MAP_BYTES);
        if (!ReadGivenColourMap(request.palette, givenMap.data(), &problem)) {
            ReportProblem(request.palette, problem);
            return EXIT_FAILED;
        }
    }
    DecodedImage image;
    if (!ReadImageFile(request.image, &image, &problem)) {
        ReportProblem(request.image, problem);
        return EXIT_FAILED;
    }
    if ((image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT) && !request.fit && !request.fill) {
        ReportProblem(request.image, "image of " + std::to_string(image.width) + " \u00d7 " +
                                         std::to_string(image.height) +
                                         " is not 640 \u00d7 480: give --fit to scale it inside the screen "
                                         "on black bars, or --fill to cover the screen and crop the centre");
        return EXIT_FAILED;
    }
    std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
    std::string how;
    if (!MakeScreenImage(request, image, givenMap.empty() ? nullptr : givenMap.data(), indices.data(),
                    colourMap.data(), &how)) {
        return EXIT_FAILED;
    }
    std::string subject;
    std::string base = PairBase(request.base);
    if (!ReplaceScreenPair(base, indices.data(), colourMap.data(), &subject, &problem)) {
        ReportProblem(subject, problem);
        return EXIT_FAILED;
    }
    // The names written, as they are in the folder (an existing RESIDENZ.CHK keeps its spelling).
    PrintOut(ResolveDataPath((base + ".chk").c_str()) + ", " + ResolveDataPath((base + ".cma").c_str()) +
             ": from " + request.image + " (" + std::to_string(image.width) +
             " \u00d7 " + std::to_string(image.height) + ", " + how + ")\n");
    if (givenMap.empty() && image.indexed && (image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT)) {
        PrintOut("note: " + std::string(request.image) + " was scaled, so its colour map is kept but its "
                 "indices are made anew (give a 640 \u00d7 480 picture to keep them)\n");
    }
    PrintOut(NoteForPairBase(base));
    return EXIT_DONE;
}

#ifndef _WIN32
// The import runs on a thread with a stack of its own size: the decoders
// and the quantiser need more than a small stack limit (ulimit -s 64)
// gives the main thread.
constexpr size_t IMPORT_STACK_BYTES = size_t(16) << 20;

struct ImportCall {
    int argc;
    char** argv;
    int status;
};

static void* RunImportCall(void* data)
{
    ImportCall* call = static_cast<ImportCall*>(data);
    call->status = ImportPicture(call->argc, call->argv);
    return nullptr;
}

// On the main thread where no such thread can be made.
static int ImportOnLargeStack(int argc, char** argv)
{
    ImportCall call = {argc, argv, EXIT_FAILED};
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 &&
                   pthread_attr_setstacksize(&attributes, IMPORT_STACK_BYTES) == 0 &&
                   pthread_create(&thread, &attributes, RunImportCall, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        return ImportPicture(argc, argv);
    }
    pthread_join(thread, nullptr);
    return call.status;
}
#else
static int ImportOnLargeStack(int argc, char** argv)
{
    return ImportPicture(argc, argv);
}
#endif

// The import with the ending signals taken from its start, before the
// quantiser starts its threads: they inherit the blocked signals, so no
// signal can act on one of them in the middle of the pair's replacement.
int RunImport(int argc, char** argv)
{
    CatchEndingSignals();
    int status = ImportOnLargeStack(argc, argv);
    RestoreEndingSignals();
    return status;
}
