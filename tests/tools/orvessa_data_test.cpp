// orvessa-data run as a user runs it, in a temporary folder holding a sample
// data folder: its statuses, its messages, and the files it leaves.
// One file with a table per subcommand, sharing the tool-running fixture;
// that is why it is longer than most.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <png.h>
#include <sched.h>
#include <sstream>
#include <zlib.h>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orvessa_version.h"
#include "files/dib_loader.h"
#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"
#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"
#include "tools/orvessa_data/image_read.h"
#include "tools/orvessa_data/quantiser_threads.h"

namespace {

struct ToolTest : ::testing::Test {
    TemporaryFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("tool", &folder));
        ToolRun sample = RunTool({"sample", "data"});
        ASSERT_EQ(sample.status, 0) << sample.err;
    }

    void TearDown() override { LeaveTemporaryFolder(&folder); }
};

// A flat colour for each of a few rectangles, the rest black: a picture of
// few colours whose expected screen is easy to state.
struct Block {
    int left, top, right, bottom;  // right and bottom exclusive
    unsigned char rgb[3];
};

}  // namespace

// An RGB picture painted with the blocks, later ones on top.
static std::vector<unsigned char> PaintBlocks(int width, int height, const std::vector<Block>& blocks)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3, 0);
    for (const Block& block : blocks) {
        for (int y = block.top; y < block.bottom; ++y) {
            for (int x = block.left; x < block.right; ++x) {
                memcpy(&rgb[3 * (size_t(y) * width + x)], block.rgb, 3);
            }
        }
    }
    return rgb;
}

// The screen pixel at (x, y) of a 640 x 480 RGB screen.
static const unsigned char* At(const std::vector<unsigned char>& screen, int x, int y)
{
    return &screen[3 * (size_t(y) * SCREEN_WIDTH + x)];
}

// True when each channel is within tolerance: resampling flat areas may be off by one.
static bool Near(const unsigned char* pixel, const unsigned char* colour, int tolerance)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(pixel[c] - colour[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// Peak signal-to-noise ratio of b against a, in dB.
static double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - b[i];
        sum += d * d;
    }
    double mse = sum / a.size();
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The hidden names in the folder (data/ unless told): temporary files left behind.
static std::vector<std::string> StrayFiles(const char* folder = "data")
{
    std::vector<std::string> stray;
    DIR* listing = opendir(folder);
    while (struct dirent* entry = listing ? readdir(listing) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name[0] == '.') {
            stray.push_back(name);
        }
    }
    if (listing) {
        closedir(listing);
    }
    return stray;
}

// Imports the sample's residenz screen as BASE, through a PNG export makes of it.
static void ImportInto(const char* base)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    ToolRun run = RunTool({"import", "residenz.png", base});
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST_F(ToolTest, ExportImportExportOfAPalettisedScreenIsExact)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "first.png"}).status, 0);
    ToolRun import = RunTool({"import", "first.png", "data/copy"});
    ASSERT_EQ(import.status, 0) << import.err;
    ASSERT_EQ(RunTool({"export", "data/copy", "second.png"}).status, 0);
    EXPECT_EQ(BytesOf("first.png"), BytesOf("second.png"));
    // The picture's bytes are the sample's; the import's trailers follow them.
    std::vector<unsigned char> indices = BytesOf("data/copy.chk"), colourMap = BytesOf("data/copy.cma");
    EXPECT_EQ(indices.size(), INDEX_FILE_READ_BYTES);
    EXPECT_EQ(colourMap.size(), COLOUR_MAP_FILE_READ_BYTES);
    indices.resize(SCREEN_PIXELS);
    colourMap.resize(COLOUR_MAP_BYTES);
    EXPECT_EQ(indices, BytesOf("data/residenz.chk"));
    EXPECT_EQ(colourMap, BytesOf("data/residenz.cma"));
}

TEST_F(ToolTest, PicturesOfAtMost256ColoursAreKeptExactly)
{
    // 256 colours, one a 40 x 30 block: the most that must still be exact.
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            int colour = (y / 30) * 16 + x / 40;
            unsigned char* pixel = &rgb[3 * (size_t(y) * SCREEN_WIDTH + x)];
            pixel[0] = static_cast<unsigned char>(colour * 7);
            pixel[1] = static_cast<unsigned char>(255 - colour);
            pixel[2] = static_cast<unsigned char>(colour * 13 + 5);
        }
    }
    std::vector<unsigned char> rgba, grey, expectedGrey, expectedRgba;
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        unsigned char alpha = static_cast<unsigned char>(n % SCREEN_WIDTH < 320 ? 255 : 128);
        for (int c = 0; c < 3; ++c) {
            rgba.push_back(rgb[3 * n + c]);
            expectedRgba.push_back(static_cast<unsigned char>((rgb[3 * n + c] * alpha + 127) / 255));
            expectedGrey.push_back(rgb[3 * n]);
        }
        rgba.push_back(alpha);
        grey.push_back(rgb[3 * n]);
    }
    // A palette file whose entries are half transparent: each laid on black.
    std::vector<unsigned char> indices(SCREEN_PIXELS), palette(768), alphas(256, 128), expectedPalette;
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        indices[n] = static_cast<unsigned char>(n % 251);
    }
    for (int i = 0; i < 768; ++i) {
        palette[i] = static_cast<unsigned char>(i * 5);
    }
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        for (int c = 0; c < 3; ++c) {
            expectedPalette.push_back(
                static_cast<unsigned char>((palette[3 * indices[n] + c] * 128 + 127) / 255));
        }
    }
    struct Case {
        const char* name;
        int colourType;
        const std::vector<unsigned char>& samples;
        const std::vector<unsigned char>& expected;
    } cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, rgb, rgb},
        {"rgba, right half at alpha 128", PNG_COLOR_TYPE_RGB_ALPHA, rgba, expectedRgba},
        {"grey", PNG_COLOR_TYPE_GRAY, grey, expectedGrey},
        {"palette with tRNS", PNG_COLOR_TYPE_PALETTE, indices, expectedPalette},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        bool palettised = test.colourType == PNG_COLOR_TYPE_PALETTE;
        ASSERT_TRUE(WriteTestPng("few.png", SCREEN_WIDTH, SCREEN_HEIGHT, test.colourType, test.samples,
                                 palettised ? palette : std::vector<unsigned char>(),
                                 palettised ? alphas : std::vector<unsigned char>()));
        ToolRun run = RunTool({"import", "few.png", "data/taverne"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ExpandPair("data/taverne") == test.expected);
    }
}

// Smooth ramps of some 60,000 colours, as in a photograph's sky.
static std::vector<unsigned char> PaintRamps()
{
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            unsigned char* pixel = &rgb[3 * (size_t(y) * SCREEN_WIDTH + x)];
            pixel[0] = static_cast<unsigned char>(x * 255 / 639);
            pixel[1] = static_cast<unsigned char>(y * 255 / 479);
            pixel[2] = static_cast<unsigned char>(128 + 100 * std::sin(x / 50.0) * std::cos(y / 40.0));
        }
    }
    return rgb;
}

TEST_F(ToolTest, PhotographicColoursAreQuantisedWellWithAndWithoutDither)
{
    std::vector<unsigned char> rgb = PaintRamps();
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, rgb));
    ASSERT_EQ(RunTool({"import", "ramp.png", "data/dithered"}).status, 0);
    ASSERT_EQ(RunTool({"import", "--no-dither", "ramp.png", "data/flat"}).status, 0);
    std::vector<unsigned char> dithered = ExpandPair("data/dithered"), flat = ExpandPair("data/flat");
    EXPECT_GT(Psnr(rgb, dithered), 25.0);
    EXPECT_GT(Psnr(rgb, flat), 25.0);
    EXPECT_NE(BytesOf("data/dithered.chk"), BytesOf("data/flat.chk"));
}

// libgomp's own settings taken out of a run's environment, so that only
// the test decides how libimagequant's threads run.
static std::vector<std::string> OpenMpSettings(const std::vector<std::string>& settings)
{
    std::vector<std::string> changes = {"OMP_NUM_THREADS", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "OMP_DISPLAY_ENV"};
    changes.insert(changes.end(), settings.begin(), settings.end());
    return changes;
}

TEST_F(ToolTest, ImportGivesTheSameBytesOnOneThreadAsByDefault)
{
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "dithered" : "not dithered");
        std::vector<std::string> byDefaultArguments = {"import", "ramp.png", "data/default"};
        std::vector<std::string> singleArguments = {"import", "ramp.png", "data/single"};
        if (!dither) {
            byDefaultArguments.insert(byDefaultArguments.begin() + 1, "--no-dither");
            singleArguments.insert(singleArguments.begin() + 1, "--no-dither");
        }
        ToolRun byDefault = RunTool(byDefaultArguments, 300, OpenMpSettings({}));
        ToolRun single = RunTool(singleArguments, 300, OpenMpSettings({"OMP_NUM_THREADS=1"}));
        ASSERT_EQ(byDefault.status, 0) << byDefault.err;
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(BytesOf("data/default.chk").size(), INDEX_FILE_READ_BYTES);
        EXPECT_TRUE(PictureBytesOf("data/default.chk") == PictureBytesOf("data/single.chk"));
        EXPECT_TRUE(PictureBytesOf("data/default.cma") == PictureBytesOf("data/single.cma"));
    }
}

// What libgomp says it read when it loaded ("NAME" -> "value"), from the
// last block that OMP_DISPLAY_ENV has it print: import may start itself
// again, and each start prints one. Empty without an OpenMP runtime.
static std::map<std::string, std::string> ReadOpenMpDisplay(const std::string& err)
{
    std::map<std::string, std::string> settings;
    size_t begin = err.rfind("OPENMP DISPLAY ENVIRONMENT BEGIN");
    size_t end = err.find("OPENMP DISPLAY ENVIRONMENT END", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return settings;
    }
    std::istringstream lines(err.substr(begin, end - begin));
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find(" = '");
        if (equals == std::string::npos || line.back() != '\'') {
            continue;
        }
        // libgomp of GCC 13 and later puts the scope before each name
        // ("[host] OMP_NUM_THREADS"); the host's is the one that runs here.
        size_t name = line.find_first_not_of(' ');
        if (line.compare(name, 1, "[") == 0) {
            size_t scope = line.find("] ", name);
            if (scope == std::string::npos || scope > equals || line.compare(name, 7, "[device") == 0) {
                continue;
            }
            name = scope + 2;
        }
        settings[line.substr(name, equals - name)] = line.substr(equals + 4, line.size() - equals - 5);
    }
    return settings;
}

TEST_F(ToolTest, ImportRunsTheQuantiserOnFewSleepingThreadsUnlessTheUserSaysOtherwise)
{
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    std::string threads = std::to_string(std::min(CPU_COUNT(&cores), QUANTISER_THREADS));
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    // A spin count of 0 is how libgomp shows that its threads sleep at once.
    struct Case {
        std::vector<std::string> settings;
        const char* name;
        std::string expected;
    } cases[] = {
        {{}, "OMP_NUM_THREADS", threads},
        {{}, "GOMP_SPINCOUNT", "0"},
        {{"OMP_NUM_THREADS=2"}, "OMP_NUM_THREADS", "2"},
        {{"OMP_NUM_THREADS=2"}, "GOMP_SPINCOUNT", "0"},
        {{"OMP_WAIT_POLICY=active"}, "OMP_WAIT_POLICY", "ACTIVE"},
        {{"GOMP_SPINCOUNT=1000"}, "GOMP_SPINCOUNT", "1000"},
        // More than the system gives (the runtime crashed at 900): the cores.
        {{"OMP_NUM_THREADS=900"}, "OMP_NUM_THREADS", std::to_string(CPU_COUNT(&cores))},
    };
    for (const Case& test : cases) {
        std::vector<std::string> settings = test.settings;
        SCOPED_TRACE(std::string(test.name) + " with " + (settings.empty() ? "nothing set" : settings[0]));
        settings.push_back("OMP_DISPLAY_ENV=verbose");
        ToolRun run = RunTool({"import", "ramp.png", "data/taverne"}, 300, OpenMpSettings(settings));
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> shown = ReadOpenMpDisplay(run.err);
        if (shown.empty()) {
            GTEST_SKIP() << "this orvessa-data's libimagequant has no OpenMP runtime";
        }
        EXPECT_EQ(shown[test.name], test.expected) << run.err;
    }
}

// Import starts itself again (the quantiser's wait policy) as the same
// program by its real path, so the process keeps its name; started through
// the dynamic loader it runs on without starting again; a small stack
// limit does not end it.
TEST_F(ToolTest, ImportStartedAgainKeepsItsNameAndRunsThroughTheLoaderAndOnASmallStack)
{
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    // The folder held, the import waits for it after starting again (its
    // environment then has the wait policy), and its name can be read
    // meanwhile.
    int holder = open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    pid_t child = fork();
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(DataToolPath(), DataToolPath(), "import", "ramp.png", "data/taverne", nullptr);
        _exit(127);
    }
    std::string process = "/proc/" + std::to_string(child), name;
    bool startedAgain = false;
    for (int tries = 0; tries < 80 && !startedAgain; ++tries) {
        usleep(50000);
        std::vector<unsigned char> environment = BytesOf(process + "/environ");
        std::string text(environment.begin(), environment.end());
        startedAgain = text.find(std::string("OMP_WAIT_POLICY=passive\0", 24)) != std::string::npos;
    }
    std::vector<unsigned char> comm = BytesOf(process + "/comm");
    name.assign(comm.begin(), comm.end());
    EXPECT_TRUE(startedAgain);
    EXPECT_EQ(name.substr(0, name.find('\n')), "orvessa-data");
    close(holder);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const char* loader = "/lib64/ld-linux-x86-64.so.2";
    if (access(loader, X_OK) == 0) {
        std::string command = std::string(loader) + " '" + DataToolPath() +
                              "' import ramp.png data/taverne >/dev/null 2>&1";
        int ran = system(command.c_str());
        EXPECT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << "through the loader: " << ran;
    }
    std::string small = std::string("ulimit -s 64 && '") + DataToolPath() +
                        "' import ramp.png data/taverne >/dev/null 2>&1";
    int ran = system(small.c_str());
    EXPECT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << "on a 64 KiB stack: " << ran;
}

TEST_F(ToolTest, FitLetterboxesOnBlackAndFillCropsTheCentre)
{
    const unsigned char red[3] = {220, 30, 30}, blue[3] = {30, 30, 220};
    const unsigned char green[3] = {30, 200, 30}, magenta[3] = {200, 30, 200};
    const unsigned char black[3] = {0, 0, 0};
    // Wide: red left half, blue right half. Tall: green top, magenta bottom.
    std::vector<unsigned char> wide =
        PaintBlocks(1280, 480, {{0, 0, 640, 480, {220, 30, 30}}, {640, 0, 1280, 480, {30, 30, 220}}});
    std::vector<unsigned char> tall =
        PaintBlocks(480, 960, {{0, 0, 480, 480, {30, 200, 30}}, {0, 480, 480, 960, {200, 30, 200}}});
    ASSERT_TRUE(WriteTestPng("wide.png", 1280, 480, PNG_COLOR_TYPE_RGB, wide));
    ASSERT_TRUE(WriteTestPng("tall.png", 480, 960, PNG_COLOR_TYPE_RGB, tall));
    struct Probe {
        int x, y;
        const unsigned char* colour;
    };
    struct Case {
        const char* image;
        const char* option;
        std::vector<Probe> probes;
    } cases[] = {
        // Scaled to 640 x 240 between bars of 120 rows.
        {"wide.png",
         "--fit",
         {{320, 60, black}, {320, 420, black}, {100, 240, red}, {540, 240, blue}, {100, 125, red}}},
        // Unscaled; the middle 640 columns (320..959) kept: a quarter red, three quarters blue.
        {"wide.png", "--fill", {{100, 5, red}, {300, 474, red}, {340, 5, blue}, {630, 474, blue}}},
        // Scaled to 240 x 480 between bars of 200 columns.
        {"tall.png",
         "--fit",
         {{100, 240, black}, {540, 240, black}, {320, 100, green}, {320, 380, magenta}, {205, 100, green}}},
        // Scaled by 4/3, source rows 300..659 kept: green above the middle, magenta below.
        {"tall.png", "--fill", {{5, 5, green}, {635, 200, green}, {5, 474, magenta}, {635, 300, magenta}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.image) + " " + test.option);
        ToolRun run = RunTool({"import", test.option, test.image, "data/taverne"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<unsigned char> screen = ExpandPair("data/taverne");
        for (const Probe& probe : test.probes) {
            const unsigned char* pixel = At(screen, probe.x, probe.y);
            EXPECT_TRUE(Near(pixel, probe.colour, 3))
                << "at " << probe.x << "," << probe.y << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                << int(pixel[2]);
        }
    }
}

// A tiny PNG whose header claims width x height, with no pixel data.
static std::vector<unsigned char> PngClaiming(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    for (unsigned char byte : {8, 2, 0, 0, 0}) {
        file.push_back(byte);
    }
    uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<unsigned char>(crc >> shift));
    }
    return file;
}

// A real small JPEG (libjpeg's baseline) and where its frame header's marker is.
static std::vector<unsigned char> SmallJpeg(size_t* frame)
{
    std::vector<unsigned char> rgb(16 * 16 * 3, 100);
    WriteTestJpeg("small.jpg", 16, 16, rgb, 90);
    std::vector<unsigned char> file = BytesOf("small.jpg");
    *frame = 0;
    for (size_t i = 0; i + 9 < file.size() && *frame == 0; ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            *frame = i;
        }
    }
    return file;
}

// The small JPEG with its frame header changed to claim width x height.
static std::vector<unsigned char> JpegClaiming(uint16_t width, uint16_t height)
{
    size_t at = 0;
    std::vector<unsigned char> file = SmallJpeg(&at);
    file[at + 5] = static_cast<unsigned char>(height >> 8);
    file[at + 6] = static_cast<unsigned char>(height);
    file[at + 7] = static_cast<unsigned char>(width >> 8);
    file[at + 8] = static_cast<unsigned char>(width);
    return file;
}

// The small JPEG made another JPEG process by its frame marker (0xC1
// extended, 0xC3 lossless, 0xC5 hierarchical) and sample precision: the
// header is all libjpeg looks at before it refuses what it cannot decode.
static std::vector<unsigned char> JpegOfProcess(unsigned char marker, unsigned char precision)
{
    size_t at = 0;
    std::vector<unsigned char> file = SmallJpeg(&at);
    file[at + 1] = marker;
    file[at + 4] = precision;
    return file;
}

// The first half of a JPEG with its end-of-image marker put back: the
// file looks whole, its picture data ends early.
static std::vector<unsigned char> CutWithEndMarker(std::vector<unsigned char> file)
{
    size_t half = file.size() / 2;
    if (file[half - 1] == 0xFF) {
        --half;  // not the first byte of a marker or a stuffed 0xFF
    }
    file.resize(half);
    file.push_back(0xFF);
    file.push_back(0xD9);
    return file;
}

// A JPEG with 48 one bits (stuffed 0xFF bytes) in the middle of its picture
// data: no Huffman code is all ones, so the decoder meets a bad one there.
// Only a progressive file says so: libjpeg-turbo's fast baseline decoding
// reads a bad code as zero without a word.
static std::vector<unsigned char> WithBadHuffmanCode(std::vector<unsigned char> file)
{
    size_t middle = file.size() / 2;
    if (file[middle - 1] == 0xFF) {
        --middle;
    }
    std::vector<unsigned char> ones = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    file.insert(file.begin() + long(middle), ones.begin(), ones.end());
    return file;
}

// A small PNG with a critical chunk of a name no PNG reader knows after its
// header: valid by the format's rules, which tell a reader to refuse it.
static std::vector<unsigned char> PngWithUnknownCriticalChunk()
{
    WriteTestPng("small.png", 4, 4, PNG_COLOR_TYPE_RGB, std::vector<unsigned char>(48, 50));
    std::vector<unsigned char> file = BytesOf("small.png");
    std::vector<unsigned char> chunk = {0, 0, 0, 1, 'O', 'v', 'R', 's', 42};
    uint32_t crc = uint32_t(crc32(0, chunk.data() + 4, 5));
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk.push_back(static_cast<unsigned char>(crc >> shift));
    }
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    return file;
}

// An 8-bit, 256-colour BMP of the screen's size: its palette and its
// indices (top row first), written bottom row first as the format stores them.
static std::vector<unsigned char> PalettisedBitmap(const std::vector<unsigned char>& palette,
                                                   const std::vector<unsigned char>& indicesTopFirst)
{
    BitmapFileParts parts = {40, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, {}, 2835, palette, {}};
    for (int y = SCREEN_HEIGHT - 1; y >= 0; --y) {
        auto row = indicesTopFirst.begin() + y * SCREEN_WIDTH;
        parts.pixels.insert(parts.pixels.end(), row, row + SCREEN_WIDTH);
    }
    return MakeBitmapFile(parts);
}

// A JPEG whose restart markers are out of their order is damaged: the
// decoder's warning that it must resynchronise refuses it, as a bad
// Huffman code does, and the pair stays as it was.
TEST_F(ToolTest, AJpegWithARestartMarkerOutOfOrderIsRefusedAsDamaged)
{
    std::vector<unsigned char> photo(SCREEN_IMAGE_BYTES);
    for (size_t i = 0; i < photo.size(); ++i) {
        photo[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    }
    ASSERT_TRUE(WriteTestJpeg("restarts.jpg", SCREEN_WIDTH, SCREEN_HEIGHT, photo, 90, false, 1));
    ASSERT_EQ(RunTool({"import", "restarts.jpg", "data/taverne"}).status, 0);
    std::vector<unsigned char> before = BytesOf("data/taverne.chk"), file = BytesOf("restarts.jpg");
    // The third restart marker (RST2) made RST5.
    int seen = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7 && ++seen == 3) {
            file[i + 1] = 0xD5;
            break;
        }
    }
    ASSERT_EQ(seen, 3);
    ASSERT_TRUE(WriteBytes("restarts.jpg", file));
    ToolRun run = RunTool({"import", "restarts.jpg", "data/taverne"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("orvessa-data: restarts.jpg: JPEG file is damaged"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("instead of RST"), std::string::npos) << run.err;
    EXPECT_EQ(BytesOf("data/taverne.chk"), before);
}

// CMYK JPEGs, as print and photo software write them, read as such
// software shows them: inverted inks where Adobe's marker says so, plain
// ones where there is none, YCCK as CMYK.
TEST_F(ToolTest, CmykJpegsAreReadAsPhotoSoftwareShowsThem)
{
    // Four blocks of inks (C, M, Y, K, as amounts): red, green, a mid grey
    // from black ink alone, and a blue-grey of all four.
    const unsigned char inks[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 128}, {128, 64, 0, 64}};
    const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {127, 127, 127}, {95, 143, 191}};
    const int width = 64, height = 64;
    struct Case {
        const char* name;
        bool ycck;
        bool adobe;
    } cases[] = {{"CMYK, Adobe's", false, true}, {"CMYK, plain", false, false}, {"YCCK, Adobe's", true, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<unsigned char> samples(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int block = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
                for (int i = 0; i < 4; ++i) {
                    unsigned char amount = inks[block][i];
                    samples[(size_t(y) * width + x) * 4 + i] = test.adobe ? 255 - amount : amount;
                }
            }
        }
        ASSERT_TRUE(WriteTestCmykJpeg("inks.jpg", width, height, samples, test.ycck, test.adobe));
        std::vector<unsigned char> file = BytesOf("inks.jpg");
        DecodedImage image;
        std::string problem;
        ASSERT_TRUE(DecodeImageBytes(file.data(), file.size(), &image, &problem)) << problem;
        ASSERT_EQ(image.width, width);
        for (int block = 0; block < 4; ++block) {
            int x = block % 2 ? 3 * width / 4 : width / 4, y = block / 2 ? 3 * height / 4 : height / 4;
            const unsigned char* rgb = &image.pixels[(size_t(y) * width + x) * 3];
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(rgb[i], expected[block][i], 4) << "block " << block << ", channel " << i;
            }
        }
    }
}

// Writes a 16-bit side into a header, little- or big-endian.
static void PutSide(std::vector<unsigned char>* file, size_t at, bool bigEndian, unsigned side)
{
    (*file)[at + (bigEndian ? 1 : 0)] = static_cast<unsigned char>(side & 0xFF);
    (*file)[at + (bigEndian ? 0 : 1)] = static_cast<unsigned char>(side >> 8);
}

TEST_F(ToolTest, BadInputIsRefusedAndLeavesThePairAsItWas)
{
    std::vector<unsigned char> photo(SCREEN_IMAGE_BYTES);
    for (size_t i = 0; i < photo.size(); ++i) {
        photo[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    }
    ASSERT_TRUE(WriteTestPng("whole.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, photo));
    ASSERT_TRUE(WriteTestJpeg("whole.jpg", SCREEN_WIDTH, SCREEN_HEIGHT, photo, 90));
    ASSERT_TRUE(WriteTestJpeg("progressive.jpg", SCREEN_WIDTH, SCREEN_HEIGHT, photo, 90, true));
    std::vector<unsigned char> png = BytesOf("whole.png"), jpeg = BytesOf("whole.jpg");
    std::vector<unsigned char> cutJpeg = CutWithEndMarker(jpeg),
                               cutProgressive = CutWithEndMarker(BytesOf("progressive.jpg")),
                               corruptJpeg = WithBadHuffmanCode(BytesOf("progressive.jpg"));
    png.resize(png.size() / 2);
    jpeg.resize(jpeg.size() / 2);
    ASSERT_EQ(mkdir("data/odd.cma", 0755), 0);
    ASSERT_TRUE(WriteBytes("data/odd.chk", {1, 2, 3}));
    // An RLE8 picture whose codes end after one run, and a header of a size
    // no BMP has.
    std::vector<unsigned char> badRle =
        MakeBitmapFile({40, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 1, {}, 0, std::vector<unsigned char>(768, 60),
                        {200, 1}});
    std::vector<unsigned char> unknownHeader = MakeBitmapFile24(8, 8, std::vector<unsigned char>(192, 9));
    unknownHeader[14] = 44;
    // The indexed formats cut in half, claiming 40000 x 40000 (each header's
    // sides patched), or with a colour map no index can use.
    IndexedPicture blocks = {SCREEN_WIDTH, SCREEN_HEIGHT, std::vector<unsigned char>(SCREEN_PIXELS), {}};
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        blocks.indices[n] = static_cast<unsigned char>((n * 7 / SCREEN_WIDTH + n % SCREEN_WIDTH / 3) % 16);
    }
    blocks.colours.assign(48, 200);
    ASSERT_TRUE(WriteTestGif("whole.gif", blocks, {SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0, false, false, -1}));
    std::vector<unsigned char> gif = BytesOf("whole.gif"), hugeGif = gif, mapless = gif;
    gif.resize(gif.size() / 2);
    PutSide(&hugeGif, 6, false, 40000);
    PutSide(&hugeGif, 8, false, 40000);
    mapless[10] &= 0x7F;  // no global table, and the frame has none of its own
    mapless.erase(mapless.begin() + 13, mapless.begin() + 13 + 48);
    std::vector<unsigned char> pcx = MakeTestPcx(blocks, 4, 1), hugePcx = pcx, palettelessPcx;
    pcx.resize(pcx.size() / 2);
    PutSide(&hugePcx, 8, false, 39999);
    PutSide(&hugePcx, 10, false, 39999);
    blocks.colours.assign(768, 90);
    palettelessPcx = MakeTestPcx(blocks, 8, 1);
    palettelessPcx.resize(palettelessPcx.size() - 769);
    std::vector<unsigned char> tga = MakeTestTga(blocks, 24, 0, true, false), hugeTga = tga;
    tga.resize(tga.size() / 2);
    PutSide(&hugeTga, 12, false, 40000);
    PutSide(&hugeTga, 14, false, 40000);
    blocks.colours.resize(300);
    std::vector<unsigned char> tgaPastMap = MakeTestTga(blocks, 24, 200, false, false);
    blocks.colours.assign(768, 90);
    std::vector<unsigned char> lbm = MakeTestIff(blocks, false, 4, true, false), hugeLbm = lbm;
    lbm.resize(lbm.size() / 2);
    PutSide(&hugeLbm, 20, true, 40000);
    PutSide(&hugeLbm, 22, true, 40000);
    blocks.colours.assign(3 * 300, 90);
    std::vector<unsigned char> longMapLbm = MakeTestIff(blocks, true, 8, false, false),
                               ham = MakeTestIff(blocks, false, 6, false, false, 0x800);
    // A picture of a kind the tool names but does not read, and what to do.
    auto unsupported = [](const std::string& kind) {
        return "orvessa-data: in: " + kind +
               ", which orvessa-data cannot read (unsupported): save it as a plain PNG in a picture program and "
               "import that\n";
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        const char* base;
        std::string message;
    } cases[] = {
        {"not an image",
         {'h', 'e', 'l', 'l', 'o', '\n'},
         "data/taverne",
         "orvessa-data: in: not a PNG, JPEG, BMP, GIF, PCX, TGA or LBM file: save it as a plain PNG in a picture "
         "program and import that\n"},
        {"GIF of a header alone", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "data/taverne",
         "orvessa-data: in: file is truncated\n"},
        {"truncated GIF", gif, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"huge GIF in a small file", hugeGif, "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"GIF with no colour table", mapless, "data/taverne",
         "orvessa-data: in: GIF file is damaged: its picture has no colour table\n"},
        {"truncated PCX", pcx, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"huge PCX in a small file", hugePcx, "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"8-bit PCX without its palette", palettelessPcx, "data/taverne",
         "orvessa-data: in: PCX file is damaged: its 256-colour palette is missing from its end\n"},
        {"truncated TGA", tga, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"huge TGA in a small file", hugeTga, "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"TGA whose colour map runs past entry 255", tgaPastMap, "data/taverne",
         "orvessa-data: in: TGA file is damaged: its colour map of 100 entries from entry 200 goes past the 256 "
         "of 8-bit indices\n"},
        {"truncated LBM", lbm, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"huge LBM in a small file", hugeLbm, "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"LBM of 300 colours", longMapLbm, "data/taverne",
         "orvessa-data: in: LBM file is damaged: its colour map holds 300 colours, more than 256\n"},
        {"HAM LBM", ham, "data/taverne", unsupported("a HAM (hold-and-modify) LBM picture")},
        {"an IFF sound", {'F', 'O', 'R', 'M', 0, 0, 0, 4, '8', 'S', 'V', 'X'}, "data/taverne",
         unsupported("an IFF file of type \"8SVX\"")},
        {"TIFF", {'I', 'I', '*', 0, 8, 0, 0, 0}, "data/taverne",
         unsupported("a TIFF picture")},
        {"WebP", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, "data/taverne",
         unsupported("a WebP picture")},
        {"truncated PNG", png, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"truncated JPEG", jpeg, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"JPEG cut, its end marker put back", cutJpeg, "data/taverne",
         "orvessa-data: in: JPEG file is damaged: its picture data ends early (Corrupt JPEG data: "
         "premature end of data segment)\n"},
        {"progressive JPEG cut, its end marker put back", cutProgressive, "data/taverne",
         "orvessa-data: in: JPEG file is damaged: its picture data ends early (Corrupt JPEG data: "
         "premature end of data segment)\n"},
        {"JPEG whose header claims more than its data holds", JpegClaiming(8000, 8000), "data/taverne",
         "orvessa-data: in: JPEG file is damaged: its picture data ends early (Corrupt JPEG data: "
         "premature end of data segment)\n"},
        {"JPEG with a bad Huffman code", corruptJpeg, "data/taverne",
         "orvessa-data: in: JPEG file is damaged (Corrupt JPEG data: bad Huffman code)\n"},
        {"zero-size file", {}, "data/taverne", "orvessa-data: in: file is empty\n"},
        {"huge PNG in a tiny file", PngClaiming(40000, 40000), "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"huge JPEG in a tiny file", JpegClaiming(9000, 9000), "data/taverne",
         "orvessa-data: in: image of 9000 \u00d7 9000 is too large (at most 16,384 on a side and 64 million "
         "pixels)\n"},
        {"12-bit JPEG", JpegOfProcess(0xC1, 12), "data/taverne",
         unsupported("a 12-bit JPEG")},
        {"lossless JPEG", JpegOfProcess(0xC3, 8), "data/taverne",
         unsupported("a lossless JPEG")},
        {"hierarchical JPEG", JpegOfProcess(0xC5, 8), "data/taverne",
         unsupported("a hierarchical JPEG")},
        {"a precision no JPEG has", JpegOfProcess(0xC1, 9), "data/taverne",
         "orvessa-data: in: JPEG file is damaged (Unsupported JPEG data precision 9)\n"},
        {"PNG with an unknown critical chunk", PngWithUnknownCriticalChunk(), "data/taverne",
         unsupported("a PNG with the critical chunk OvRs")},
        {"BMP whose pixels end early", badRle, "data/taverne",
         "orvessa-data: in: BMP file is damaged (\"Image file conversion error.\": RLE data that ends before "
         "its end-of-bitmap code)\n"},
        {"BMP of an unknown header size", unknownHeader, "data/taverne",
         "orvessa-data: in: a BMP the program's bitmap loader does not read (\"Unknown DIB file format.\": "
         "an unknown info header size of 44 bytes)\n"},
        {"BMP shorter than its file header", {'B', 'M', 1, 0, 0, 0, 0}, "data/taverne",
         "orvessa-data: in: file is truncated\n"},
        {"output folder missing", BytesOf("whole.png"), "nowhere/taverne",
         "orvessa-data: nowhere/taverne: cannot write into the folder nowhere (No such file or directory)\n"},
        {"BASE names a folder", BytesOf("whole.png"), "data",
         "orvessa-data: data: names a folder; BASE is the pair's name without its extension, e.g. "
         "data/taverne\n"},
        {"BASE.cma is a folder", BytesOf("whole.png"), "data/odd",
         "orvessa-data: data/odd.cma: is not a regular file; nothing was written\n"},
    };
    std::vector<Case> table(std::begin(cases), std::end(cases));
    // A folder without write permission (root writes anywhere, so only
    // for others).
    if (geteuid() != 0) {
        ASSERT_EQ(mkdir("locked", 0555), 0);
        table.push_back({"output folder not writable", BytesOf("whole.png"), "locked/taverne",
                         "orvessa-data: locked/taverne: cannot write into the folder locked (Permission "
                         "denied)\n"});
    }
    std::vector<unsigned char> indexBefore = BytesOf("data/taverne.chk"),
                               mapBefore = BytesOf("data/taverne.cma");
    for (const Case& test : table) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(WriteBytes("in", test.file));
        ToolRun run = RunTool({"import", "in", test.base});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, test.message);
        EXPECT_EQ(BytesOf("data/taverne.chk"), indexBefore);
        EXPECT_EQ(BytesOf("data/taverne.cma"), mapBefore);
        EXPECT_EQ(BytesOf("data/odd.chk"), std::vector<unsigned char>({1, 2, 3}));
        EXPECT_EQ(StrayFiles(), std::vector<std::string>());
    }
}

TEST_F(ToolTest, AnotherSizeIsRefusedNamingItAndBothOptions)
{
    std::vector<unsigned char> rgb = PaintBlocks(600, 400, {{0, 0, 600, 400, {10, 20, 30}}});
    ASSERT_TRUE(WriteTestPng("small.png", 600, 400, PNG_COLOR_TYPE_RGB, rgb));
    std::vector<unsigned char> indexBefore = BytesOf("data/taverne.chk");
    ToolRun run = RunTool({"import", "small.png", "data/taverne"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "orvessa-data: small.png: image of 600 \u00d7 400 is not 640 \u00d7 480: give --fit to scale "
              "it inside the screen on black bars, or --fill to cover the screen and crop the centre\n");
    EXPECT_EQ(BytesOf("data/taverne.chk"), indexBefore);
}

TEST_F(ToolTest, ExportReadsShortAndMissingFilesAsZerosAndSaysSo)
{
    std::vector<unsigned char> indices = BytesOf("data/taverne.chk");
    indices.resize(1000);
    ASSERT_TRUE(WriteBytes("data/taverne.chk", indices));
    ASSERT_EQ(unlink("data/taverne.cma"), 0);
    ToolRun run = RunTool({"export", "data/taverne", "out.png"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(
        run.err,
        "orvessa-data: data/taverne.chk: 1,000 of 307,200 bytes, the rest read as zeros as the program does\n"
        "orvessa-data: data/taverne.cma: cannot be opened, read as 768 zero bytes as the program does\n");
    std::vector<unsigned char> file = BytesOf("out.png");
    DecodedImage image;
    std::string problem;
    ASSERT_TRUE(DecodeImageBytes(file.data(), file.size(), &image, &problem)) << problem;
    ASSERT_TRUE(image.indexed);
    ASSERT_EQ(image.pixels.size(), SCREEN_PIXELS);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), image.pixels.begin()));
    EXPECT_EQ(std::count(image.pixels.begin() + 1000, image.pixels.end(), 0), long(SCREEN_PIXELS - 1000));
    EXPECT_EQ(std::count(image.palette, image.palette + 768, 0), 768);

    // With neither file there, the name is a typo or the wrong folder:
    // refused, and nothing written.
    ToolRun typo = RunTool({"export", "data/typo", "typo.png"});
    EXPECT_EQ(typo.status, 1);
    EXPECT_EQ(typo.err, "orvessa-data: data/typo: there is no such pair: neither data/typo.chk nor data/typo.cma "
                        "is there, so nothing was written (orvessa-data check DIR says what a data folder holds)\n");
    struct stat info;
    EXPECT_NE(stat("typo.png", &info), 0);
}

// A pair whose second rename never came (the new index file beside the
// colour map it was to replace) exports as the new picture whole, from the
// index file's own colours, and says so.
TEST_F(ToolTest, ExportOfAPairCutBetweenItsRenamesIsTheNewPictureWhole)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    ASSERT_EQ(RunTool({"export", "data/taverne", "taverne.png"}).status, 0);
    ASSERT_EQ(RunTool({"import", "residenz.png", "data/pair"}).status, 0);
    std::vector<unsigned char> replaced = BytesOf("data/pair.cma");
    ASSERT_EQ(RunTool({"import", "taverne.png", "data/pair"}).status, 0);
    ASSERT_TRUE(WriteBytes("data/pair.cma", replaced));
    ToolRun run = RunTool({"export", "data/pair", "pair.png"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "orvessa-data: data/pair.cma: not the colour map imported with data/pair.chk (an import "
                       "was cut short or is under way); the colours data/pair.chk carries are used, as the "
                       "program does\n");
    EXPECT_EQ(BytesOf("pair.png"), BytesOf("taverne.png"));
}

// The temporary files of this BASE's imports that a killed import left are
// removed by the next import of it, whatever it is doing; nothing else is.
TEST_F(ToolTest, WhatKilledImportsLeftIsClearedAndNothingElse)
{
    // What files import writes hold, from an import of the sample's screen.
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    ASSERT_EQ(RunTool({"import", "residenz.png", "data/taverne"}).status, 0);
    std::vector<unsigned char> small = {1, 2, 3}, importedIndex = BytesOf("data/taverne.chk"),
                               importedMap = BytesOf("data/taverne.cma"), plainIndex = BytesOf("data/residenz.chk");
    ASSERT_EQ(importedIndex.size(), INDEX_FILE_READ_BYTES);
    ASSERT_EQ(importedMap.size(), COLOUR_MAP_FILE_READ_BYTES);
    ASSERT_EQ(plainIndex.size(), SCREEN_PIXELS);
    struct Case {
        const char* name;
        const std::vector<unsigned char>* bytes;
        bool removed;
    } cases[] = {
        // This version's names carry the marker, whatever they hold.
        {".taverne.chk.orvessa-import-AbC123", &small, true},
        {".taverne.cma.orvessa-import-x9Y8z7", &small, true},
        {".taverne.chk.orvessa-import-QwErTy-old", &small, true},
        {".taverne.chk.orvessa-import-AbC12", &small, false},
        {".residenz.chk.orvessa-import-AbC123", &small, false},
        // Earlier versions' names only where the file is what import wrote.
        {".taverne.chk.AbC123", &importedIndex, true},
        {".taverne.cma.x9Y8z7", &importedMap, true},
        {".taverne.chk.QwErTy-old", &importedIndex, true},
        {".taverne.chk.backup", &small, false},
        {".taverne.cma.v2save", &small, false},
        {".taverne.chk.mycopy", &plainIndex, false},
        {".taverne.cma.wrong1", &importedIndex, false},
        {".taverne.chk.AbC12", &importedIndex, false},
        {".taverne.chk.AbC1234", &importedIndex, false},
        {".taverne.chk.AbC123-older", &importedIndex, false},
        {".taverne.cma.Ab.123", &importedMap, false},
        {".residenz.chk.AbC123", &importedIndex, false},
        {"taverne.chk.AbC123", &importedIndex, false},
        {".taverne.chk.AbC123.png", &importedIndex, false},
        {".Taverne.chk.AbC123", &importedIndex, false},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(WriteBytes(std::string("data/") + test.name, *test.bytes));
    }
    // A folder and a link of such names are not what an import leaves.
    ASSERT_EQ(mkdir("data/.taverne.cma.orvessa-import-Folder", 0755), 0);
    ASSERT_EQ(symlink("taverne.png", "data/.taverne.chk.orvessa-import-Link01"), 0);
    ToolRun run = RunTool({"import", "residenz.png", "data/taverne"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Case& test : cases) {
        struct stat info;
        EXPECT_EQ(lstat((std::string("data/") + test.name).c_str(), &info) != 0, test.removed) << test.name;
    }
    struct stat info;
    EXPECT_EQ(lstat("data/.taverne.cma.orvessa-import-Folder", &info), 0);
    EXPECT_EQ(lstat("data/.taverne.chk.orvessa-import-Link01", &info), 0);
}

// The program opens a pair's files ignoring case: import replaces the ones
// it finds under their own names and adds no twin it would never read;
// check names a twin it finds.
TEST_F(ToolTest, ImportReplacesTheFilesTheProgramOpensAndCheckNamesTwins)
{
    ASSERT_EQ(rename("data/residenz.chk", "data/RESIDENZ.CHK"), 0);
    ASSERT_EQ(rename("data/residenz.cma", "data/Residenz.Cma"), 0);
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    for (const char* base : {"data/residenz", "data/RESIDENZ.CHK"}) {
        SCOPED_TRACE(base);
        ToolRun run = RunTool({"import", "ramp.png", base});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("data/RESIDENZ.CHK, data/Residenz.Cma: from ramp.png", 0), 0u) << run.out;
        struct stat info;
        EXPECT_NE(stat("data/residenz.chk", &info), 0);
        EXPECT_NE(stat("data/residenz.cma", &info), 0);
        EXPECT_EQ(BytesOf("data/RESIDENZ.CHK").size(), INDEX_FILE_READ_BYTES);
        EXPECT_EQ(BytesOf("data/Residenz.Cma").size(), COLOUR_MAP_FILE_READ_BYTES);
    }
    ASSERT_TRUE(WriteBytes("data/residenz.cma", BytesOf("data/Residenz.Cma")));
    ToolRun check = RunTool({"check", "."});
    EXPECT_NE(check.out.find("data/Residenz.Cma: also there, its name differing only in case: orvessa reads "
                             "data/residenz.cma alone"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("RESIDENZ.CHK: also there"), std::string::npos) << check.out;
}

// What was written but orvessa, started in the folder above, would not
// show gets one line naming what it does read; the status stays 0. check
// of a folder without a data folder says where one is, or how to make one.
TEST_F(ToolTest, WhatOrvessaWouldNotShowIsSaidInOneLine)
{
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    ASSERT_EQ(mkdir("pics", 0755), 0);
    struct Case {
        std::vector<std::string> arguments;
        const char* note;  // empty: no note
    } cases[] = {
        {{"import", "ramp.png", "data/holiday"},
         "note: orvessa shows only its two screens, so it will not show data/holiday (import into data/residenz "
         "or data/taverne to see it)\n"},
        {{"import", "ramp.png", "data/z.png"},
         "note: BASE data/z.png has an extension, so the pair is data/z.png.chk + .cma, which orvessa never "
         "reads; BASE is the pair's name without one: data/residenz or data/taverne\n"},
        {{"import", "ramp.png", "pics/taverne"},
         "note: orvessa reads its files from a folder named data in the folder it is started in, so it will not "
         "find them in pics (write them into pics/data, or rename the folder)\n"},
        {{"import", "ramp.png", "data/Residenz"}, ""},
        {{"sample", "more/screens"},
         "note: orvessa reads its files from a folder named data in the folder it is started in, so it will not "
         "find them in more/screens (write them into more/screens/data, or rename the folder)\n"},
        {{"sample", "more/DATA"}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.back());
        ToolRun run = RunTool(test.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string note = run.out.find("note: ") == std::string::npos ? "" : run.out.substr(run.out.find("note: "));
        EXPECT_EQ(note, test.note);
    }
    ASSERT_EQ(RunTool({"sample", "top/my-screens/data"}).status, 0);
    ToolRun above = RunTool({"check", "top"});
    EXPECT_NE(above.out.find("there is no data folder in top, but top/my-screens holds one: orvessa-data check "
                             "top/my-screens (and start orvessa there)\n"),
              std::string::npos)
        << above.out;
    ASSERT_EQ(mkdir("empty", 0755), 0);
    ToolRun empty = RunTool({"check", "empty"});
    EXPECT_NE(empty.out.find("there is no data folder in empty: orvessa-data sample empty/data writes one"),
              std::string::npos)
        << empty.out;
}

// Every BASE whose two names fit the folder imports, its temporary names
// shortened where they would not fit; one that does not is refused naming the file.
TEST_F(ToolTest, EveryBaseWhoseNamesFitImports)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    std::string twoByteLetters;
    for (int i = 0; i < 125; ++i) {
        twoByteLetters += "\u00e9";
    }
    struct Case {
        const char* name;
        std::string base;
        const char* message;  // nullptr: imported
    } cases[] = {
        {"243 characters", std::string(243, 'n'), nullptr},
        {"244 characters", std::string(244, 'n'), nullptr},
        {"248 characters", std::string(248, 'n'), nullptr},
        {"251 characters", std::string(251, 'n'), nullptr},
        {"251 bytes, mostly two-byte letters", twoByteLetters + "x", nullptr},
        {"252 characters", std::string(252, 'n'), "cannot be written (File name too long; at most 255 in this "
                                                  "folder); nothing was written"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string base = "data/" + test.base;
        ToolRun run = RunTool({"import", "residenz.png", base});
        if (test.message) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "orvessa-data: " + base + ".chk: " + test.message + "\n");
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ExpandPair(base), ExpandPair("data/residenz"));
            unlink((base + ".chk").c_str());
            unlink((base + ".cma").c_str());
        }
        EXPECT_EQ(StrayFiles(), std::vector<std::string>());
    }
}

TEST_F(ToolTest, CheckSaysWhatTheProgramWillDoWithEachFile)
{
    struct Case {
        const char* name;
        void (*prepare)();
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"the sample folder",
         [] {},
         0,
         {"data/residenz.chk: found, 307,200 bytes of 307,200: shown as is\n",
          "data/taverne.cma: found, 768 bytes of 768: shown as is\n",
          "Data/vrq.bmp (found as data/vrq.bmp): found, 196,662 bytes: a 256 \u00d7 256, 24-bit BMP: shown "
          "on the cube\n",
          "orvessa will start in . and show both screens as they are\n"}},
        {"a short screen",
         [] { truncate("data/taverne.chk", 1000); },
         1,
         {"data/taverne.chk: found, 1,000 bytes of 307,200: zero-filled after byte 1,000\n",
          "orvessa will start in ., but shows zeros for part of a screen\n"}},
        {"a long colour map, names in capitals",
         [] {
             truncate("data/residenz.cma", 800);
             rename("data/taverne.chk", "data/TAVERNE.CHK");
         },
         0,
         {"data/residenz.cma: found, 800 bytes of 768: cut, the bytes past 768 are not read\n",
          "data/taverne.chk (found as data/TAVERNE.CHK): found, 307,200 bytes of 307,200: shown as is\n"}},
        {"a missing colour map",
         [] { unlink("data/residenz.cma"); },
         1,
         {"data/residenz.cma: missing: read as 768 zero bytes\n"}},
        {"an imported pair",
         [] { ImportInto("data/taverne"); },
         0,
         {"data/taverne.chk: found, 307,200 bytes of 307,200 and the 800-byte trailer import adds: shown as "
          "is\n",
          "data/taverne.cma: found, 768 bytes of 768 and the 24-byte trailer import adds: shown as is\n",
          "orvessa will start in . and show both screens as they are\n"}},
        {"an import cut between its two renames",
         [] {
             ImportInto("data/taverne");
             std::vector<unsigned char> earlier = BytesOf("data/taverne.cma");
             ImportInto("data/taverne");
             WriteBytes("data/taverne.cma", earlier);
         },
         0,
         {"data/taverne.chk: found, 307,200 bytes of 307,200 and the 800-byte trailer import adds: shown as "
          "is\n",
          "data/taverne.cma: found, 768 bytes of 768 and the 24-byte trailer import adds: not used: not the "
          "colour map imported with data/taverne.chk, whose own copy of its colours is shown (an import was "
          "cut short; import again to replace both)\n"}},
        {"a colour map put by hand beside an imported index file",
         [] {
             ImportInto("data/taverne");
             WriteBytes("data/taverne.cma", BytesOf("data/residenz.cma"));
         },
         0,
         {"data/taverne.cma: found, 768 bytes of 768: shown as is\n"}},
        {"a plain index file put beside an imported colour map",
         [] {
             ImportInto("data/taverne");
             WriteBytes("data/taverne.chk", BytesOf("data/residenz.chk"));
         },
         0,
         {"data/taverne.chk: found, 307,200 bytes of 307,200: shown as is\n",
          "data/taverne.cma: found, 768 bytes of 768 and the 24-byte trailer import adds: shown as is, though "
          "data/taverne.chk was not imported with it\n"}},
        {"a missing bitmap",
         [] { unlink("data/vrq.bmp"); },
         1,
         {"Data/vrq.bmp: missing: orvessa will not start (\"Initialization Failed.\")\n",
          "orvessa will not start in .\n"}},
        {"a bitmap that is no BMP",
         [] { WriteBytes("data/vrq.bmp", std::vector<unsigned char>(100, 'x')); },
         1,
         {"the bitmap loader refuses it (\"Unknown DIB file format.\": it does not start with \"BM\", as a "
          "BMP file does; then \"Initialization Failed.\"): orvessa will not start\n"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(RunTool({"sample", "data"}).status, 0);
        unlink("data/TAVERNE.CHK");
        ASSERT_EQ(RunTool({"sample", "data"}).status, 0);
        test.prepare();
        ToolRun run = RunTool({"check", "."});
        EXPECT_EQ(run.status, test.status);
        for (const std::string& line : test.lines) {
            EXPECT_NE(run.out.find(line), std::string::npos) << "missing line: " << line << "in:\n"
                                                             << run.out;
        }
    }
}

// A data folder handed to check in its parent's place is recognised, with
// where the program would read its files instead, and status 1: the
// program started there would not start.
TEST_F(ToolTest, CheckOfADataFolderItselfPointsToTheFolderAbove)
{
    const std::string LIST = " holds the data files itself (residenz.chk, residenz.cma, taverne.chk, "
                             "taverne.cma, vrq.bmp) but no data folder: orvessa started in ";
    struct Case {
        const char* sampled;  // where sample writes, made from the test's folder
        const char* entered;  // where check runs, from the test's folder
        const char* folder;   // check's argument
        std::string out;
    } cases[] = {
        {"data", ".", "data",
         "data" + LIST + "data would not find them and would not start\n"
         "orvessa started in the folder above reads them as data/...: orvessa-data check .\n"},
        {"game/Data", ".", "game/Data/",
         "game/Data/" + LIST + "game/Data/ would not find them and would not start\n"
         "orvessa started in the folder above reads them as data/...: orvessa-data check game\n"},
        {"data", "data", ".",
         "." + LIST + ". would not find them and would not start\n"
         "orvessa started in the folder above reads them as data/...: orvessa-data check ..\n"},
        {"my2", ".", "my2",
         "my2" + LIST + "my2 would not find them and would not start\n"
         "orvessa reads them from a folder named data: rename my2 to data and orvessa-data check ., or move "
         "them into my2/data\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sampled);
        ASSERT_EQ(RunTool({"sample", test.sampled}).status, 0);
        ASSERT_EQ(chdir(test.entered), 0);
        ToolRun run = RunTool({"check", test.folder});
        ASSERT_EQ(chdir(folder.path.c_str()), 0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(run.err, "");
    }
    // One file is enough to tell; with a data folder beside it the folder is checked as before.
    ASSERT_EQ(mkdir("few", 0755), 0);
    ASSERT_TRUE(WriteBytes("few/VRQ.BMP", {'B', 'M'}));
    EXPECT_NE(RunTool({"check", "few"}).out.find("few holds the data files itself (VRQ.BMP) but"),
              std::string::npos);
    ASSERT_EQ(RunTool({"sample", "my2/data"}).status, 0);
    EXPECT_EQ(RunTool({"check", "my2"}).status, 0);
}

// A BASE spelled with the extension of either file means the pair without
// it, for import and export alike.
TEST_F(ToolTest, BaseEndingInAPairsExtensionNamesThePair)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    struct Case {
        const char* base;
        const char* pair;  // the names written
    } cases[] = {
        {"data/copy.chk", "data/copy"},
        {"data/copy.CMA", "data/copy"},
        {"data/copy.chk.cma", "data/copy.chk"},
        {"data/.chk", "data/.chk"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.base);
        ToolRun import = RunTool({"import", "residenz.png", test.base});
        ASSERT_EQ(import.status, 0) << import.err;
        std::string pair = test.pair;
        // Its first line; the note that orvessa shows no such pair is another test's.
        EXPECT_EQ(import.out.substr(0, import.out.find('\n') + 1),
                  pair + ".chk, " + pair + ".cma: from residenz.png (640 \u00d7 480, its own palette kept)\n");
        EXPECT_EQ(PictureBytesOf(pair + ".chk"), BytesOf("data/residenz.chk"));
        EXPECT_EQ(PictureBytesOf(pair + ".cma"), BytesOf("data/residenz.cma"));
        unlink((pair + ".chk").c_str());
        unlink((pair + ".cma").c_str());
    }
    EXPECT_EQ(StrayFiles(), std::vector<std::string>());
    for (const char* base : {"data/residenz.chk", "data/residenz.Cma"}) {
        ToolRun run = RunTool({"export", base, "again.png"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << base;
        EXPECT_EQ(BytesOf("again.png"), BytesOf("residenz.png")) << base;
    }
}

TEST_F(ToolTest, UsageErrorsEndWithStatus2AndHelpWithStatus0)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* text;  // in standard error for 2, standard output for 0
    } cases[] = {
        {{}, 2, "usage: orvessa-data COMMAND"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"import", "photo.png"}, 2, "import needs IMAGE and BASE"},
        {{"import", "--fit", "--fill", "a.png", "data/x"}, 2, "--fit and --fill exclude each other"},
        {{"import", "--sharpen", "a.png", "data/x"}, 2, "unknown option '--sharpen'"},
        {{"export", "data/residenz"}, 2, "export needs BASE and OUT.png"},
        {{"check"}, 2, "check takes one folder"},
        {{"sample", "a", "b"}, 2, "sample takes one folder"},
        {{"--help"}, 0, "usage: orvessa-data COMMAND"},
        {{"--version"}, 0, "orvessa-data " ORVESSA_VERSION "\n"},
        {{"sample", "--help"}, 0, "usage: orvessa-data sample DIR"},
        {{"import", "--help"}, 0, "--no-dither"},
        {{"export", "--help"}, 0, "usage: orvessa-data export BASE OUT.png"},
        {{"check", "--help"}, 0, "usage: orvessa-data check DIR"},
    };
    for (const Case& test : cases) {
        ToolRun run = RunTool(test.arguments);
        SCOPED_TRACE(test.text);
        EXPECT_EQ(run.status, test.status);
        const std::string& stream = test.status == 0 ? run.out : run.err;
        EXPECT_NE(stream.find(test.text), std::string::npos) << stream;
        EXPECT_TRUE(test.status == 0 ? run.err.empty() : run.out.empty());
    }
}

// A report that cannot be written is a failure, whatever the command did:
// a script that checks the status must not take the lost text for success.
TEST_F(ToolTest, ACommandWhoseOutputCannotBeWrittenFails)
{
    ASSERT_EQ(RunTool({"sample", "data"}).status, 0);
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintRamps()));
    const std::vector<std::string> commands[] = {
        {"check", "."}, {"--version"}, {"--help"}, {"import", "ramp.png", "data/taverne"}, {"import", "--help"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        ToolRun run = RunTool(command, 300, {}, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("orvessa-data: cannot write to standard output (No space left on device)"),
                  std::string::npos)
            << run.err;
    }
}

// A socket file at path, bound and left listening nowhere; false when the
// system will not make one.
static bool MakeSocketFile(const char* path)
{
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    bool made = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (listener >= 0) {
        close(listener);
    }
    return made;
}

// What cannot be a picture is refused at once: each would otherwise be read
// for ever, waited on for ever, or read whole into memory.
TEST_F(ToolTest, SpecialAndHugeInputsAreRefusedAtOnce)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    int sparse = open("huge.png", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(sparse, 0);
    ASSERT_EQ(ftruncate(sparse, (off_t(256) << 20) + 1), 0);
    close(sparse);
    struct Case {
        const char* image;
        const char* message;
    } cases[] = {
        {"/dev/zero", "orvessa-data: /dev/zero: not a regular file (a character device)\n"},
        {"fifo", "orvessa-data: fifo: not a regular file (a FIFO)\n"},
        {"folder", "orvessa-data: folder: not a regular file (a folder)\n"},
        {"huge.png",
         "orvessa-data: huge.png: larger than 256 MiB (268,435,457 bytes), more than any picture "
         "orvessa-data reads\n"},
        {"socket", "orvessa-data: socket: not a regular file (a socket)\n"},
    };
    bool socketMade = MakeSocketFile("socket");
    std::vector<unsigned char> indexBefore = BytesOf("data/taverne.chk");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.image);
        if (std::string(test.image) == "socket" && !socketMade) {
            continue;
        }
        ToolRun run = RunTool({"import", test.image, "data/taverne"}, 10);
        EXPECT_TRUE(run.endedInTime);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, test.message);
        EXPECT_EQ(BytesOf("data/taverne.chk"), indexBefore);
    }
    ToolRun help = RunTool({"import", "--help"});
    EXPECT_NE(help.out.find("IMAGE must be a regular file of at most 256 MiB"), std::string::npos);

    // At most 256 MiB: a picture padded to exactly that is read whole and
    // imported (its decoder stops at its end; the zeros after it are ignored).
    ASSERT_TRUE(WriteTestPng("exact.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB,
                             PaintBlocks(SCREEN_WIDTH, SCREEN_HEIGHT, {{0, 0, 320, 480, {200, 40, 10}}})));
    ASSERT_EQ(truncate("exact.png", off_t(256) << 20), 0);
    ToolRun exact = RunTool({"import", "exact.png", "data/taverne"});
    EXPECT_EQ(exact.status, 0) << exact.err;
    std::vector<unsigned char> screen = ExpandPair("data/taverne");
    ASSERT_EQ(screen.size(), SCREEN_IMAGE_BYTES);
    EXPECT_TRUE(Near(At(screen, 100, 100), std::vector<unsigned char>({200, 40, 10}).data(), 0));
}

// export and check meet a FIFO, a device and a folder in a pair's place as
// the program does (zeros, never waiting), and export never waits on its
// output nor deletes a device it could not write.
TEST_F(ToolTest, SpecialFilesInAPairsPlaceAreReadAsTheProgramReadsThem)
{
    ASSERT_EQ(unlink("data/taverne.chk"), 0);
    ASSERT_EQ(mkfifo("data/taverne.chk", 0644), 0);
    ASSERT_EQ(unlink("data/taverne.cma"), 0);
    ASSERT_EQ(symlink("/dev/zero", "data/taverne.cma"), 0);
    ASSERT_EQ(unlink("data/residenz.cma"), 0);
    ASSERT_EQ(mkdir("data/residenz.cma", 0755), 0);
    ASSERT_EQ(mkfifo("out.png", 0644), 0);

    ToolRun exported = RunTool({"export", "data/taverne", "taverne.png"}, 10);
    EXPECT_TRUE(exported.endedInTime);
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err,
              "orvessa-data: data/taverne.chk: not a regular file (a FIFO), read as 307,200 zero bytes as "
              "the program does\n"
              "orvessa-data: data/taverne.cma: not a regular file (a character device), read as 768 zero "
              "bytes as the program does\n");
    ToolRun folder = RunTool({"export", "data/residenz", "residenz.png"}, 10);
    EXPECT_EQ(folder.err, "orvessa-data: data/residenz.cma: not a regular file (a folder), read as 768 zero "
                          "bytes as the program does\n");
    ToolRun toFifo = RunTool({"export", "data/residenz", "out.png"}, 10);
    EXPECT_TRUE(toFifo.endedInTime);
    EXPECT_EQ(toFifo.status, 1);
    EXPECT_NE(toFifo.err.find("orvessa-data: out.png: cannot be written (No such device or address)"),
              std::string::npos)
        << toFifo.err;

    ToolRun check = RunTool({"check", "."}, 10);
    EXPECT_TRUE(check.endedInTime);
    EXPECT_EQ(check.status, 1);
    for (const char* line : {"data/taverne.chk: not a regular file (a FIFO): read as 307,200 zero bytes\n",
                             "data/taverne.cma: not a regular file (a character device): read as 768 zero "
                             "bytes\n",
                             "data/residenz.cma: not a regular file (a folder): read as 768 zero bytes\n"}) {
        EXPECT_NE(check.out.find(line), std::string::npos) << line << "in:\n" << check.out;
    }
    ASSERT_EQ(unlink("data/vrq.bmp"), 0);
    ASSERT_EQ(mkfifo("data/vrq.bmp", 0644), 0);
    check = RunTool({"check", "."}, 10);
    EXPECT_TRUE(check.endedInTime);
    EXPECT_NE(check.out.find("Data/vrq.bmp (found as data/vrq.bmp): not a regular file (a FIFO)"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("orvessa will not start in .\n"), std::string::npos) << check.out;

    // A device of /dev/full's kind made here: every write to it fails.
    if (geteuid() == 0 && mknod("full", S_IFCHR | 0666, makedev(1, 7)) == 0) {
        ToolRun toDevice = RunTool({"export", "data/residenz", "full"}, 10);
        EXPECT_EQ(toDevice.status, 1);
        struct stat info;
        EXPECT_TRUE(lstat("full", &info) == 0 && S_ISCHR(info.st_mode)) << "the device was removed";
    }
}

// A failed export removes OUT.png only when it is a regular file, its own
// half-written PNG: a folder, or a device reached through a link, is left as
// it was. None of it needs root: /dev/full fails every write, and a limit
// on the size of files fails the write of a regular one.
TEST_F(ToolTest, AFailedExportRemovesOnlyItsOwnHalfWrittenFile)
{
    ASSERT_EQ(mkdir("folder.png", 0755), 0);
    ASSERT_EQ(symlink("/dev/full", "full.png"), 0);
    struct stat info;
    ToolRun folder = RunTool({"export", "data/residenz", "folder.png"}, 10);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "orvessa-data: folder.png: cannot be written (Is a directory)\n");
    EXPECT_TRUE(stat("folder.png", &info) == 0 && S_ISDIR(info.st_mode));

    ToolRun full = RunTool({"export", "data/residenz", "full.png"}, 10);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "orvessa-data: full.png: cannot be written (No space left on device)\n");
    EXPECT_TRUE(lstat("full.png", &info) == 0 && S_ISLNK(info.st_mode)) << "the link was removed";
    EXPECT_TRUE(stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode));

    // The limit and the ignored signal pass to the tool; writes past 1 KiB
    // (the PNG is 4 KiB, a message far less) then fail (EFBIG) instead of
    // ending it.
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 1024;
    // A new OUT is not made at all; an existing one is kept as it was, not
    // cut, and no temporary file is left beside either.
    ASSERT_TRUE(WriteBytes("kept.png", {1, 2, 3}));
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ToolRun cut = RunTool({"export", "data/residenz", "cut.png"}, 10);
    ToolRun kept = RunTool({"export", "data/residenz", "kept.png"}, 10);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "orvessa-data: cut.png: cannot be written (File too large); it was left as it was\n");
    EXPECT_NE(lstat("cut.png", &info), 0) << "the half-written file was left";
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(BytesOf("kept.png"), std::vector<unsigned char>({1, 2, 3}));
    EXPECT_EQ(StrayFiles("."), std::vector<std::string>());
}

// OUT that is one of the pair's own files, as the program finds them
// (ignoring case), is refused and left alone; OUT through a link replaces
// the file the link names and keeps the link.
TEST_F(ToolTest, ExportNeverWritesOverThePairItReadsAndFollowsLinks)
{
    std::vector<unsigned char> indexFile = BytesOf("data/residenz.chk"), colourMap = BytesOf("data/residenz.cma");
    for (const char* output : {"data/residenz.chk", "data/RESIDENZ.CMA", "data/Residenz.Chk"}) {
        SCOPED_TRACE(output);
        ToolRun run = RunTool({"export", "data/residenz", output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("orvessa-data: ") + output +
                               ": is a file of the pair data/residenz itself; give another name for the PNG\n");
    }
    EXPECT_EQ(BytesOf("data/residenz.chk"), indexFile);
    EXPECT_EQ(BytesOf("data/residenz.cma"), colourMap);

    ASSERT_TRUE(WriteBytes("shot.png", {1}));
    ASSERT_EQ(symlink("shot.png", "link.png"), 0);
    ASSERT_EQ(RunTool({"export", "data/residenz", "link.png"}).status, 0);
    struct stat info;
    EXPECT_TRUE(lstat("link.png", &info) == 0 && S_ISLNK(info.st_mode));
    EXPECT_GT(BytesOf("shot.png").size(), 1000u);
}

// The picture the program's own loader makes of a BMP file, top row first.
static std::vector<unsigned char> LoadedBitmap(const char* path, int* width, int* height)
{
    std::vector<unsigned char> rgb;
    DibFailure failure;
    RgbImage* image = LoadDibFile(path, &failure);
    if (!image) {
        return rgb;
    }
    *width = image->width;
    *height = image->height;
    size_t rowBytes = size_t(image->width) * 3;
    for (int y = image->height - 1; y >= 0; --y) {
        rgb.insert(rgb.end(), image->pixels + y * rowBytes, image->pixels + (y + 1) * rowBytes);
    }
    free(image->pixels);
    free(image);
    return rgb;
}

// An RLE8 stream of the indices (top row first): runs of up to 255, each
// row ended, the bitmap ended; stored bottom row first.
static std::vector<unsigned char> EncodeRle8(const std::vector<unsigned char>& indices, int width, int height)
{
    std::vector<unsigned char> codes;
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = &indices[size_t(y) * width];
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x]) {
                ++run;
            }
            codes.push_back(static_cast<unsigned char>(run));
            codes.push_back(row[x]);
            x += run;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return codes;
}

// Every kind of BMP the program's loader reads is imported as the loader
// reads it, told from other pictures by its first bytes (the file is named
// .png); a palettised one keeps its colours exactly.
TEST_F(ToolTest, BitmapsAreImportedAsTheProgramsLoaderReadsThem)
{
    // 256 colours in bands of 30 rows and 40 columns.
    std::vector<unsigned char> palette(768), indices(SCREEN_PIXELS), painted(SCREEN_IMAGE_BYTES);
    for (int i = 0; i < 768; ++i) {
        palette[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            size_t n = size_t(y) * SCREEN_WIDTH + x;
            indices[n] = static_cast<unsigned char>((y / 30) * 16 + x / 40);
            memcpy(&painted[3 * n], &palette[3 * indices[n]], 3);
        }
    }
    std::vector<unsigned char> twoColours(SCREEN_PIXELS / 8);
    for (size_t n = 0; n < twoColours.size(); ++n) {
        twoColours[n] = static_cast<unsigned char>(n % 80 < 40 ? 0xF0 : 0x0F);
    }
    // Rows of 640 pixels need no padding at any of these depths.
    std::vector<unsigned char> topDown24, rows565, rows32;
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        topDown24.insert(topDown24.end(), {painted[3 * n + 2], painted[3 * n + 1], painted[3 * n]});
    }
    for (int y = SCREEN_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const unsigned char* pixel = &painted[3 * (size_t(y) * SCREEN_WIDTH + x)];
            uint16_t packed = uint16_t((pixel[0] >> 3) << 11 | (pixel[1] >> 2) << 5 | pixel[2] >> 3);
            rows565.insert(rows565.end(),
                           {static_cast<unsigned char>(packed), static_cast<unsigned char>(packed >> 8)});
            rows32.insert(rows32.end(), {pixel[2], pixel[1], pixel[0], 0});
        }
    }
    // An RLE8 picture whose codes end 20 rows before its top: the pixels
    // they leave out are black on the cube, which the table holds at entry 1.
    std::vector<unsigned char> lowerRows(indices.begin() + 20 * SCREEN_WIDTH, indices.end());
    std::vector<unsigned char> skipping = EncodeRle8(lowerRows, SCREEN_WIDTH, SCREEN_HEIGHT - 20);
    std::vector<unsigned char> blackAtOne = palette;
    std::fill_n(blackAtOne.begin() + 3, 3, 0);
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        bool isPainted;  // the loader's picture is the painted one exactly
        const char* how;  // what the import says it did
    } cases[] = {
        {"8-bit, 256 colours", PalettisedBitmap(palette, indices), true, "its own palette kept"},
        {"8-bit RLE", MakeBitmapFile({40, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 1, {}, 0, palette,
                                      EncodeRle8(indices, SCREEN_WIDTH, SCREEN_HEIGHT)}),
         true, "its own palette kept"},
        {"8-bit RLE leaving rows out", MakeBitmapFile({40, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 1, {}, 0, blackAtOne, skipping}),
         false, "its own palette kept"},
        {"1-bit, core header", MakeBitmapFile({12, SCREEN_WIDTH, SCREEN_HEIGHT, 1, 0, {}, 0,
                                               {10, 20, 30, 200, 210, 220}, twoColours}),
         false, "its own palette kept"},
        {"24-bit, top row first",
         MakeBitmapFile({40, SCREEN_WIDTH, -SCREEN_HEIGHT, 24, 0, {}, 0, {}, topDown24}), true, "every colour kept"},
        {"16-bit 5-6-5 bit fields, 56-byte header",
         MakeBitmapFile(
             {56, SCREEN_WIDTH, SCREEN_HEIGHT, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, 0, {}, rows565}),
         false, "every colour kept"},
        {"32-bit", MakeBitmapFile({40, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0, {}, 0, {}, rows32}), true,
         "every colour kept"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(WriteBytes("bitmap.png", test.file));
        int width = 0, height = 0;
        std::vector<unsigned char> loaded = LoadedBitmap("bitmap.png", &width, &height);
        ASSERT_EQ(width, SCREEN_WIDTH);
        ASSERT_EQ(height, SCREEN_HEIGHT);
        ToolRun run = RunTool({"import", "bitmap.png", "data/taverne"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(test.how), std::string::npos) << run.out;
        std::vector<unsigned char> screen = ExpandPair("data/taverne");
        EXPECT_TRUE(screen == loaded);
        if (test.isPainted) {
            EXPECT_TRUE(screen == painted);
        }
    }
    // Another size is scaled as any picture is.
    std::vector<unsigned char> grey(320 * 240 * 3, 90);
    ASSERT_TRUE(WriteBytes("small.bmp", MakeBitmapFile24(320, 240, grey)));
    ToolRun scaled = RunTool({"import", "--fit", "small.bmp", "data/taverne"});
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    EXPECT_TRUE(Near(At(ExpandPair("data/taverne"), 320, 240), grey.data(), 1));
}
