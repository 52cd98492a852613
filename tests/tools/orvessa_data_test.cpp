// orvessa-data run as a user runs it, in a temporary folder holding a sample
// data folder: its statuses, its messages, and the files it leaves.
// One file with a table per subcommand, sharing the tool-running fixture;
// that is why it is longer than most.
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvessa_version.h"
#include "screen/screen_buffer.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_support.h"
#include "tools/orvessa_data/image_read.h"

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

// The names in data/ that are not the data files: temporary files left behind.
static std::vector<std::string> StrayFiles()
{
    std::vector<std::string> stray;
    DIR* listing = opendir("data");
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

TEST_F(ToolTest, ExportImportExportOfAPalettisedScreenIsExact)
{
    ASSERT_EQ(RunTool({"export", "data/residenz", "first.png"}).status, 0);
    ToolRun import = RunTool({"import", "first.png", "data/copy"});
    ASSERT_EQ(import.status, 0) << import.err;
    ASSERT_EQ(RunTool({"export", "data/copy", "second.png"}).status, 0);
    EXPECT_EQ(ReadBytes("first.png"), ReadBytes("second.png"));
    EXPECT_EQ(ReadBytes("data/copy.chk"), ReadBytes("data/residenz.chk"));
    EXPECT_EQ(ReadBytes("data/copy.cma"), ReadBytes("data/residenz.cma"));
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

TEST_F(ToolTest, PhotographicColoursAreQuantisedWellWithAndWithoutDither)
{
    // Smooth ramps of some 60,000 colours, as in a photograph's sky.
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            unsigned char* pixel = &rgb[3 * (size_t(y) * SCREEN_WIDTH + x)];
            pixel[0] = static_cast<unsigned char>(x * 255 / 639);
            pixel[1] = static_cast<unsigned char>(y * 255 / 479);
            pixel[2] = static_cast<unsigned char>(128 + 100 * std::sin(x / 50.0) * std::cos(y / 40.0));
        }
    }
    ASSERT_TRUE(WriteTestPng("ramp.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, rgb));
    ASSERT_EQ(RunTool({"import", "ramp.png", "data/dithered"}).status, 0);
    ASSERT_EQ(RunTool({"import", "--no-dither", "ramp.png", "data/flat"}).status, 0);
    std::vector<unsigned char> dithered = ExpandPair("data/dithered"), flat = ExpandPair("data/flat");
    EXPECT_GT(Psnr(rgb, dithered), 25.0);
    EXPECT_GT(Psnr(rgb, flat), 25.0);
    EXPECT_NE(ReadBytes("data/dithered.chk"), ReadBytes("data/flat.chk"));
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

// A real small JPEG whose frame header is changed to claim width x height.
static std::vector<unsigned char> JpegClaiming(uint16_t width, uint16_t height)
{
    std::vector<unsigned char> rgb(16 * 16 * 3, 100);
    WriteTestJpeg("small.jpg", 16, 16, rgb, 90);
    std::vector<unsigned char> file = ReadBytes("small.jpg");
    for (size_t i = 0; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<unsigned char>(height >> 8);
            file[i + 6] = static_cast<unsigned char>(height);
            file[i + 7] = static_cast<unsigned char>(width >> 8);
            file[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    }
    return file;
}

TEST_F(ToolTest, BadInputIsRefusedAndLeavesThePairAsItWas)
{
    std::vector<unsigned char> photo(SCREEN_IMAGE_BYTES);
    for (size_t i = 0; i < photo.size(); ++i) {
        photo[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    }
    ASSERT_TRUE(WriteTestPng("whole.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, photo));
    ASSERT_TRUE(WriteTestJpeg("whole.jpg", SCREEN_WIDTH, SCREEN_HEIGHT, photo, 90));
    std::vector<unsigned char> png = ReadBytes("whole.png"), jpeg = ReadBytes("whole.jpg");
    png.resize(png.size() / 2);
    jpeg.resize(jpeg.size() / 2);
    ASSERT_EQ(mkdir("data/odd.cma", 0755), 0);
    ASSERT_TRUE(WriteBytes("data/odd.chk", {1, 2, 3}));
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        const char* base;
        const char* message;
    } cases[] = {
        {"not an image",
         {'h', 'e', 'l', 'l', 'o', '\n'},
         "data/taverne",
         "orvessa-data: in: not a PNG or JPEG file\n"},
        {"truncated PNG", png, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"truncated JPEG", jpeg, "data/taverne", "orvessa-data: in: file is truncated\n"},
        {"zero-size file", {}, "data/taverne", "orvessa-data: in: file is empty\n"},
        {"huge PNG in a tiny file", PngClaiming(40000, 40000), "data/taverne",
         "orvessa-data: in: image of 40000 \u00d7 40000 is too large (at most 16,384 on a side and 64 "
         "million pixels)\n"},
        {"huge JPEG in a tiny file", JpegClaiming(9000, 9000), "data/taverne",
         "orvessa-data: in: image of 9000 \u00d7 9000 is too large (at most 16,384 on a side and 64 million "
         "pixels)\n"},
        {"output folder missing", ReadBytes("whole.png"), "nowhere/taverne",
         "orvessa-data: nowhere/taverne: cannot write into the folder nowhere (No such file or directory)\n"},
        {"BASE names a folder", ReadBytes("whole.png"), "data",
         "orvessa-data: data: names a folder; BASE is the pair's name without its extension, e.g. "
         "data/taverne\n"},
        {"BASE.cma is a folder", ReadBytes("whole.png"), "data/odd",
         "orvessa-data: data/odd.cma: is not a regular file; nothing was written\n"},
    };
    std::vector<Case> table(std::begin(cases), std::end(cases));
    // A folder without write permission (root writes anywhere, so only
    // for others).
    if (geteuid() != 0) {
        ASSERT_EQ(mkdir("locked", 0555), 0);
        table.push_back({"output folder not writable", ReadBytes("whole.png"), "locked/taverne",
                         "orvessa-data: locked/taverne: cannot write into the folder locked (Permission "
                         "denied)\n"});
    }
    std::vector<unsigned char> indexBefore = ReadBytes("data/taverne.chk"),
                               mapBefore = ReadBytes("data/taverne.cma");
    for (const Case& test : table) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(WriteBytes("in", test.file));
        ToolRun run = RunTool({"import", "in", test.base});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, test.message);
        EXPECT_EQ(ReadBytes("data/taverne.chk"), indexBefore);
        EXPECT_EQ(ReadBytes("data/taverne.cma"), mapBefore);
        EXPECT_EQ(ReadBytes("data/odd.chk"), std::vector<unsigned char>({1, 2, 3}));
        EXPECT_EQ(StrayFiles(), std::vector<std::string>());
    }
}

TEST_F(ToolTest, AnotherSizeIsRefusedNamingItAndBothOptions)
{
    std::vector<unsigned char> rgb = PaintBlocks(600, 400, {{0, 0, 600, 400, {10, 20, 30}}});
    ASSERT_TRUE(WriteTestPng("small.png", 600, 400, PNG_COLOR_TYPE_RGB, rgb));
    std::vector<unsigned char> indexBefore = ReadBytes("data/taverne.chk");
    ToolRun run = RunTool({"import", "small.png", "data/taverne"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "orvessa-data: small.png: image of 600 \u00d7 400 is not 640 \u00d7 480: give --fit to scale "
              "it inside the screen on black bars, or --fill to cover the screen and crop the centre\n");
    EXPECT_EQ(ReadBytes("data/taverne.chk"), indexBefore);
}

TEST_F(ToolTest, ExportReadsShortAndMissingFilesAsZerosAndSaysSo)
{
    std::vector<unsigned char> indices = ReadBytes("data/taverne.chk");
    indices.resize(1000);
    ASSERT_TRUE(WriteBytes("data/taverne.chk", indices));
    ASSERT_EQ(unlink("data/taverne.cma"), 0);
    ToolRun run = RunTool({"export", "data/taverne", "out.png"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(
        run.err,
        "orvessa-data: data/taverne.chk: 1,000 of 307,200 bytes, the rest read as zeros as the program does\n"
        "orvessa-data: data/taverne.cma: cannot be opened, read as 768 zero bytes as the program does\n");
    std::vector<unsigned char> file = ReadBytes("out.png");
    DecodedImage image;
    std::string problem;
    ASSERT_TRUE(DecodeImageBytes(file.data(), file.size(), &image, &problem)) << problem;
    ASSERT_TRUE(image.indexed);
    ASSERT_EQ(image.pixels.size(), SCREEN_PIXELS);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), image.pixels.begin()));
    EXPECT_EQ(std::count(image.pixels.begin() + 1000, image.pixels.end(), 0), long(SCREEN_PIXELS - 1000));
    EXPECT_EQ(std::count(image.palette, image.palette + 768, 0), 768);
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
        {"a missing bitmap",
         [] { unlink("data/vrq.bmp"); },
         1,
         {"Data/vrq.bmp: missing: orvessa will not start (\"Initialization Failed.\")\n",
          "orvessa will not start in .\n"}},
        {"a bitmap that is no BMP",
         [] { WriteBytes("data/vrq.bmp", std::vector<unsigned char>(100, 'x')); },
         1,
         {"the bitmap loader refuses it (\"Unknown DIB file format.\", then \"Initialization Failed.\"): "
          "orvessa will not start\n"}},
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
