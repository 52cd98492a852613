// orvessa-data import --palette, run as a user runs it: pictures put onto a
// colour map that is kept byte for byte, MAP named each way it can be, the
// refusals of a MAP that is none; a scaled indexed picture that keeps its
// own map; and check's line on whether the two screens share one.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>

#include "screen/screen_buffer.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"

namespace {

struct PaletteTest : ::testing::Test {
    TemporaryFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("palette", &folder));
        ToolRun sample = RunTool({"sample", "data"});
        ASSERT_EQ(sample.status, 0) << sample.err;
    }

    void TearDown() override { LeaveTemporaryFolder(&folder); }
};

}  // namespace

// The colours of the sample's taverne map: game-like ramps with some
// colours repeated, so the lowest of equal indices is seen to be taken.
static std::vector<unsigned char> TaverneColours()
{
    return PictureBytesOf("data/taverne.cma");
}

// A photograph-like screen: graded sky, grainy ground, tens of thousands of colours.
static std::vector<unsigned char> PaintPhoto()
{
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    unsigned int noise = 777;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            noise = noise * 1103515245u + 12345u;
            int grain = int((noise >> 16) % 21) - 10;
            int colour[3] = {y < 240 ? 60 + y / 3 : 120 + x / 8, y < 240 ? 90 + y / 4 : 80 + (x % 70),
                             y < 240 ? 200 : 40 + y / 12};
            for (int c = 0; c < 3; ++c) {
                int value = colour[c] + grain;
                rgb[3 * (size_t(y) * SCREEN_WIDTH + x) + c] =
                    static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return rgb;
}

// A drawing: flat areas and discs with smooth (blended) edges.
static std::vector<unsigned char> PaintDrawing()
{
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    const int discs[3][5] = {{200, 200, 120, 200, 60}, {420, 260, 150, 90, 140}, {320, 400, 80, 230, 200}};
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            double colour[3] = {110, 70, 40};
            for (const int* disc : discs) {
                double cover = disc[2] - std::hypot(x - disc[0], y - disc[1]);
                cover = cover < 0 ? 0 : cover > 1.5 ? 1 : cover / 1.5;
                for (int c = 0; c < 3; ++c) {
                    colour[c] = colour[c] * (1 - cover) + disc[3 + (c > 1 ? 1 : c)] * cover;
                }
            }
            for (int c = 0; c < 3; ++c) {
                rgb[3 * (size_t(y) * SCREEN_WIDTH + x) + c] = static_cast<unsigned char>(std::lround(colour[c]));
            }
        }
    }
    return rgb;
}

// A screen of the map's own colours in bands, each colour of the map at
// least once, repeated ones included.
static std::vector<unsigned char> PaintMapColours(const std::vector<unsigned char>& colourMap)
{
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        size_t entry = (n / 7 + n / SCREEN_WIDTH) % 256;
        memcpy(&rgb[3 * n], &colourMap[3 * entry], 3);
    }
    return rgb;
}

static int SquaredDistance(const unsigned char* a, const unsigned char* b)
{
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    }
    return sum;
}

// The lowest index of the map at the least distance from the colour.
static int NearestEntry(const std::vector<unsigned char>& colourMap, const unsigned char* colour)
{
    int best = 0;
    for (int i = 1; i < 256; ++i) {
        if (SquaredDistance(&colourMap[3 * i], colour) < SquaredDistance(&colourMap[3 * best], colour)) {
            best = i;
        }
    }
    return best;
}

// Mean squared error per channel of the pair's colours against the picture.
static double MeanSquaredError(const std::vector<unsigned char>& rgb, const std::vector<unsigned char>& indices,
                               const std::vector<unsigned char>& colourMap)
{
    double sum = 0;
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        sum += SquaredDistance(&rgb[3 * n], &colourMap[3 * indices[n]]);
    }
    return sum / (3.0 * SCREEN_PIXELS);
}

TEST_F(PaletteTest, PicturesArePutOntoTheColourMapGivenWhicheverWayItIsNamed)
{
    std::vector<unsigned char> colours = TaverneColours();
    ASSERT_EQ(colours.size(), 768u);
    std::vector<unsigned char> photo = PaintPhoto(), drawing = PaintDrawing(), inMap = PaintMapColours(colours);
    ASSERT_TRUE(WriteTestPng("photo.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, photo));
    ASSERT_TRUE(WriteTestPng("drawing.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, drawing));
    ASSERT_TRUE(WriteTestPng("inmap.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, inMap));
    // The map as an indexed picture's palette, and as a pair import wrote
    // (its .cma then ends with the trailer after the 768 bytes).
    std::vector<unsigned char> someIndices(64 * 48, 3);
    ASSERT_TRUE(WriteTestPng("map.png", 64, 48, PNG_COLOR_TYPE_PALETTE, someIndices, colours));
    ASSERT_EQ(RunTool({"import", "--palette", "data/taverne", "inmap.png", "data/game"}).status, 0);
    ASSERT_GT(BytesOf("data/game.cma").size(), 768u);

    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* picture;
        const std::vector<unsigned char>& rgb;
        bool exact;
    } cases[] = {
        {"a photograph, dithered, onto a .cma", {"--palette", "data/taverne.cma"}, "photo.png", photo, false},
        {"a photograph, not dithered, onto a BASE", {"--no-dither", "--palette", "data/taverne"}, "photo.png",
         photo, false},
        {"a drawing, dithered, onto an indexed PNG's map", {"--palette", "map.png"}, "drawing.png", drawing,
         false},
        {"a drawing, not dithered, onto a .cma with a trailer", {"--no-dither", "--palette=data/game.cma"},
         "drawing.png", drawing, false},
        {"a picture of the map's colours, dithered, onto BASE.chk", {"--palette", "data/game.chk"}, "inmap.png",
         inMap, true},
        {"the same not dithered, onto the BASE in capitals", {"--no-dither", "--palette", "DATA/TAVERNE"},
         "inmap.png", inMap, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> arguments = {"import"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.insert(arguments.end(), {test.picture, "data/residenz"});
        ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const char* how = test.exact ? "onto the colour map given, every colour in it" : "onto the colour map given";
        EXPECT_NE(run.out.find(how), std::string::npos) << run.out;
        EXPECT_EQ(PictureBytesOf("data/residenz.cma"), colours);
        std::vector<unsigned char> indices = PictureBytesOf("data/residenz.chk");
        ASSERT_EQ(indices.size(), SCREEN_PIXELS);
        bool dithered = std::find(test.options.begin(), test.options.end(), "--no-dither") == test.options.end();
        size_t wrong = 0;
        double nearestError = 0;
        for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
            const unsigned char* pixel = &test.rgb[3 * n];
            int nearest = NearestEntry(colours, pixel);
            nearestError += SquaredDistance(pixel, &colours[3 * nearest]);
            // Exact or undithered: the nearest colour, and of equal ones the lowest index.
            if ((test.exact || !dithered) && indices[n] != nearest) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);
        // Dithered: the error spread, but never far from the nearest colours' own.
        double error = MeanSquaredError(test.rgb, indices, colours);
        EXPECT_LE(error, 2.5 * nearestError / (3.0 * SCREEN_PIXELS) + 1) << "mean squared error";
    }
}

TEST_F(PaletteTest, AMapThatIsNoneIsRefusedSayingWhatToGive)
{
    ASSERT_TRUE(WriteTestPng("photo.png", SCREEN_WIDTH, SCREEN_HEIGHT, PNG_COLOR_TYPE_RGB, PaintPhoto()));
    std::vector<unsigned char> shortMap(700, 9);
    ASSERT_TRUE(WriteBytes("short.cma", shortMap));
    std::vector<unsigned char> before = BytesOf("data/residenz.chk");
    struct Case {
        const char* map;
        const char* message;
    } cases[] = {
        {"short.cma", "orvessa-data: short.cma: is 700 bytes, too short for a colour map of 768: give a .cma"},
        {"photo.png",
         "orvessa-data: photo.png: is a picture of plain colours with no colour map of its own to give: give a .cma"},
        {"data/nowhere",
         "orvessa-data: data/nowhere: there is no such file, nor a colour map data/nowhere.cma: give a .cma"},
        {"gone.cma", "orvessa-data: gone.cma: cannot be opened ("},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.map);
        ToolRun run = RunTool({"import", "--palette", test.map, "photo.png", "data/residenz"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(test.message, 0), 0u) << run.err;
        EXPECT_EQ(BytesOf("data/residenz.chk"), before);
    }
    ToolRun bare = RunTool({"import", "photo.png", "data/residenz", "--palette"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("--palette needs a MAP"), std::string::npos) << bare.err;
}

TEST_F(PaletteTest, AScaledIndexedPictureKeepsItsColourMapAndSaysItsIndicesAreNew)
{
    // 320 x 240 in the taverne's colours, as an indexed PNG.
    std::vector<unsigned char> colours = TaverneColours(), indices(320 * 240);
    for (size_t n = 0; n < indices.size(); ++n) {
        indices[n] = static_cast<unsigned char>((n % 320) / 20 * 16 + (n / 320) / 15);
    }
    ASSERT_TRUE(WriteTestPng("small.png", 320, 240, PNG_COLOR_TYPE_PALETTE, indices, colours));
    ToolRun run = RunTool({"import", "--fit", "small.png", "data/residenz"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("(320 \u00d7 240, fitted, its own colour map kept, dithered)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("note: small.png was scaled, so its colour map is kept but its indices are made anew"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(PictureBytesOf("data/residenz.cma"), colours);
}

TEST_F(PaletteTest, CheckSaysWhetherTheTwoScreensShareOneColourMap)
{
    ToolRun apart = RunTool({"check", "."});
    EXPECT_NE(apart.out.find("data/residenz and data/taverne have colour maps of their own ("), std::string::npos)
        << apart.out;
    EXPECT_NE(apart.out.find("orvessa-data import --palette data/residenz PICTURE data/taverne\n"),
              std::string::npos);
    ASSERT_EQ(RunTool({"export", "data/residenz", "residenz.png"}).status, 0);
    ASSERT_EQ(RunTool({"import", "--palette", "data/taverne", "residenz.png", "data/residenz"}).status, 0);
    ToolRun shared = RunTool({"check", "."});
    EXPECT_NE(shared.out.find("data/residenz and data/taverne share one colour map (the same 768 bytes)\n"),
              std::string::npos)
        << shared.out;
    EXPECT_EQ(shared.out.find("colour maps of their own"), std::string::npos);
}
