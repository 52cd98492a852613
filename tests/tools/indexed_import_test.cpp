// Indexed pictures of every format the tool reads, imported by the real
// orvessa-data: the pair holds the file's own indices and colour map, in
// the file's order, byte for byte, the map padded with black to 256.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "screen/screen_buffer.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"

namespace {

struct IndexedImportTest : ::testing::Test {
    TemporaryFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("indexed", &folder));
        ASSERT_EQ(RunTool({"sample", "data"}).status, 0);
    }

    void TearDown() override { LeaveTemporaryFolder(&folder); }
};

// One row: a file, and the pair's picture bytes it must give.
struct IndexedCase {
    std::string name;
    std::vector<unsigned char> file;
    std::vector<unsigned char> indices;  // 307,200
    std::vector<unsigned char> map;      // 768
};

}  // namespace

// A map of count colours, all different and none black, so that a colour
// taken from the wrong entry or padding in the wrong place shows.
static std::vector<unsigned char> TestColours(int count)
{
    std::vector<unsigned char> colours;
    for (int i = 0; i < count; ++i) {
        colours.insert(colours.end(), {static_cast<unsigned char>(i * 37 + 11), static_cast<unsigned char>(i * 91 + 5),
                                       static_cast<unsigned char>(255 - i * 13)});
    }
    return colours;
}

// A picture of the given size using indices from 0 to reach - 1 in blocks
// of 40 x 30 and, every 7th pixel of a row, a single one (runs broken up).
static IndexedPicture TestPicture(int width, int height, int reach, int colours)
{
    IndexedPicture picture = {width, height, std::vector<unsigned char>(size_t(width) * height), TestColours(colours)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = (x / 40 + (y / 30) * 16 + (x % 7 == 3 ? 5 * y : 0)) % reach;
            picture.indices[size_t(y) * width + x] = static_cast<unsigned char>(index);
        }
    }
    return picture;
}

static IndexedPicture ScreenPicture(int colours, int reach = 0)
{
    return TestPicture(SCREEN_WIDTH, SCREEN_HEIGHT, reach ? reach : colours, colours);
}

// The map as the pair holds it: the colours from entry first on, black elsewhere.
static std::vector<unsigned char> PaddedMap(const std::vector<unsigned char>& colours, int first = 0)
{
    std::vector<unsigned char> map(COLOUR_MAP_BYTES, 0);
    std::copy(colours.begin(), colours.end(), map.begin() + 3 * first);
    return map;
}

static IndexedCase Row(const std::string& name, const std::vector<unsigned char>& file, const IndexedPicture& picture,
                       const std::vector<unsigned char>& map)
{
    return {name, file, picture.indices, map};
}

static IndexedCase Row(const std::string& name, const std::vector<unsigned char>& file, const IndexedPicture& picture)
{
    return Row(name, file, picture, PaddedMap(picture.colours));
}

// A 5-bit channel as the tool widens it, its bits repeated.
static std::vector<unsigned char> Widened5(std::vector<unsigned char> colours)
{
    for (unsigned char& value : colours) {
        value = static_cast<unsigned char>((value >> 3) << 3 | value >> 5);
    }
    return colours;
}

static std::vector<IndexedCase> BitmapRows()
{
    IndexedPicture two = ScreenPicture(2), sixteen = ScreenPicture(16), few = ScreenPicture(5),
                   full = ScreenPicture(256), forty = ScreenPicture(40), past = ScreenPicture(16, 32);
    return {
        Row("BMP 1-bit", MakeTestIndexedBitmap(two, 1, false), two),
        Row("BMP 4-bit", MakeTestIndexedBitmap(sixteen, 4, false), sixteen),
        Row("BMP 4-bit RLE4, 5 colours", MakeTestIndexedBitmap(few, 4, true), few),
        Row("BMP 8-bit, 256 colours", MakeTestIndexedBitmap(full, 8, false), full),
        Row("BMP 8-bit RLE8, 40 colours", MakeTestIndexedBitmap(forty, 8, true), forty),
        // Indices past the table are black on the cube and kept, as in a PNG.
        Row("BMP 8-bit, indices past its 16 colours", MakeTestIndexedBitmap(past, 8, false), past),
    };
}

static std::vector<IndexedCase> PcxRows()
{
    IndexedPicture two = ScreenPicture(2), sixteen = ScreenPicture(16), full = ScreenPicture(256),
                   eight = ScreenPicture(8);
    return {
        Row("PCX 1-bit", MakeTestPcx(two, 1, 1), two),
        Row("PCX 4 planes of 1 bit", MakeTestPcx(sixteen, 1, 4), sixteen),
        Row("PCX 3 planes of 1 bit", MakeTestPcx(eight, 1, 3), eight),
        Row("PCX 4-bit", MakeTestPcx(sixteen, 4, 1), sixteen),
        Row("PCX 8-bit", MakeTestPcx(full, 8, 1), full),
    };
}

static std::vector<IndexedCase> IffRows()
{
    std::vector<IndexedCase> rows;
    for (int planes = 1; planes <= 8; ++planes) {
        IndexedPicture picture = ScreenPicture(1 << planes);
        bool compressed = planes % 2 == 0;
        rows.push_back(Row("ILBM of " + std::to_string(planes) + " planes" + (compressed ? ", ByteRun1" : ""),
                           MakeTestIff(picture, false, planes, compressed, false), picture));
    }
    IndexedPicture masked = ScreenPicture(32), shortMap = ScreenPicture(200), pbm = ScreenPicture(256),
                   pbmShort = ScreenPicture(64), halfBrite = ScreenPicture(32, 64);
    std::vector<unsigned char> halves = halfBrite.colours;
    for (unsigned char value : halfBrite.colours) {
        halves.push_back(static_cast<unsigned char>(value >> 1));
    }
    rows.push_back(Row("ILBM of 5 planes and a mask, ByteRun1", MakeTestIff(masked, false, 5, true, true), masked));
    rows.push_back(Row("ILBM of 8 planes, 200 colours", MakeTestIff(shortMap, false, 8, true, false), shortMap));
    rows.push_back(Row("ILBM extra half-brite", MakeTestIff(halfBrite, false, 6, true, false, 0x80), halfBrite,
                       PaddedMap(halves)));
    rows.push_back(Row("PBM", MakeTestIff(pbm, true, 8, false, false), pbm));
    rows.push_back(Row("PBM ByteRun1, 64 colours", MakeTestIff(pbmShort, true, 8, true, false), pbmShort));
    return rows;
}

// GIFs: a map global or the frame's own, interlaced rows, a frame smaller
// than its screen on the background index, a transparent index.
static std::vector<IndexedCase> GifRows()
{
    IndexedPicture full = ScreenPicture(256), sixteen = ScreenPicture(16), local = ScreenPicture(32),
                   frame = TestPicture(600, 400, 64, 64), clear = ScreenPicture(128);
    GifLayout plain = {SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0, false, false, -1};
    GifLayout ownMap = plain, interlaced = plain, placed = plain, transparent = plain;
    ownMap.localMap = true;
    interlaced.interlaced = true;
    placed = {SCREEN_WIDTH, SCREEN_HEIGHT, 20, 40, 3, false, true, -1};
    transparent.transparent = 7;
    struct Gif {
        const char* name;
        const IndexedPicture& picture;
        GifLayout layout;
    } gifs[] = {
        {"GIF, global map of 256", full, plain},
        {"GIF, global map of 16", sixteen, plain},
        {"GIF, the frame's own map of 32", local, ownMap},
        {"GIF, interlaced", sixteen, interlaced},
        {"GIF, an interlaced 600 x 400 frame on the background", frame, placed},
        {"GIF, index 7 transparent", clear, transparent},
    };
    std::vector<IndexedCase> rows;
    for (const Gif& gif : gifs) {
        std::string path = std::string("fixture.gif");
        EXPECT_TRUE(WriteTestGif(path, gif.picture, gif.layout)) << gif.name;
        IndexedCase row = Row(gif.name, BytesOf(path), gif.picture);
        if (gif.picture.width != SCREEN_WIDTH) {
            row.indices.assign(SCREEN_PIXELS, static_cast<unsigned char>(gif.layout.background));
            for (int y = 0; y < gif.picture.height; ++y) {
                std::copy_n(&gif.picture.indices[size_t(y) * gif.picture.width], gif.picture.width,
                            &row.indices[size_t(y + gif.layout.top) * SCREEN_WIDTH + gif.layout.left]);
            }
        }
        if (gif.layout.transparent >= 0) {
            std::fill_n(row.map.begin() + 3 * gif.layout.transparent, 3, 0);
        }
        rows.push_back(row);
    }
    return rows;
}

// Colour-mapped TGAs of every entry size, stored and RLE, from either
// corner, with a map that starts past entry 0.
static std::vector<IndexedCase> TgaRows()
{
    IndexedPicture full = ScreenPicture(256), thirtyTwo = ScreenPicture(32), hundred = ScreenPicture(100);
    IndexedPicture offset = TestPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 60, 50);
    for (unsigned char& index : offset.indices) {
        index = static_cast<unsigned char>(10 + index % 50);
    }
    std::vector<unsigned char> alphas(100);
    for (int i = 0; i < 100; ++i) {
        alphas[i] = static_cast<unsigned char>(i % 2 ? 255 : 128);
    }
    std::vector<unsigned char> onBlack = hundred.colours;
    for (size_t n = 0; n < onBlack.size(); ++n) {
        onBlack[n] = static_cast<unsigned char>((onBlack[n] * alphas[n / 3] + 127) / 255);
    }
    return {
        Row("TGA, 24-bit map of 256, bottom row first", MakeTestTga(full, 24, 0, false, false), full),
        Row("TGA RLE, 24-bit map of 256, top row first", MakeTestTga(full, 24, 0, true, true), full),
        Row("TGA RLE, 16-bit map of 32", MakeTestTga(thirtyTwo, 16, 0, true, false), thirtyTwo,
            PaddedMap(Widened5(thirtyTwo.colours))),
        Row("TGA, 15-bit map of 256, top row first", MakeTestTga(full, 15, 0, false, true), full,
            PaddedMap(Widened5(full.colours))),
        Row("TGA, 32-bit map without alpha", MakeTestTga(hundred, 32, 0, false, false, alphas, 0), hundred),
        Row("TGA RLE, 32-bit map with alpha", MakeTestTga(hundred, 32, 0, true, false, alphas, 8), hundred,
            PaddedMap(onBlack)),
        Row("TGA, a map of 50 from entry 10", MakeTestTga({offset.width, offset.height, offset.indices,
                                                           TestColours(50)}, 24, 10, true, false),
            offset, PaddedMap(TestColours(50), 10)),
    };
}

TEST_F(IndexedImportTest, EveryIndexedFormatKeepsItsIndicesAndColourMap)
{
    std::vector<IndexedCase> table;
    for (const std::vector<IndexedCase>& rows : {BitmapRows(), PcxRows(), IffRows(), GifRows(), TgaRows()}) {
        table.insert(table.end(), rows.begin(), rows.end());
    }
    for (const IndexedCase& row : table) {
        SCOPED_TRACE(row.name);
        // Told by its bytes, not its name.
        ASSERT_TRUE(WriteBytes("picture.png", row.file));
        ToolRun run = RunTool({"import", "picture.png", "data/taverne"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("its own palette kept"), std::string::npos) << run.out;
        EXPECT_TRUE(PictureBytesOf("data/taverne.chk") == row.indices);
        EXPECT_TRUE(PictureBytesOf("data/taverne.cma") == row.map);
    }
}

// Little-endian 16-bit header fields.
static void Put16(std::vector<unsigned char>* out, unsigned value)
{
    out->insert(out->end(), {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)});
}

// A 24-bit PCX (three planes of 8 bits: red, green, blue), every byte
// written as a run of one.
static std::vector<unsigned char> RgbPcx(const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> file = {0x0A, 5, 1, 8};
    for (unsigned field : {0u, 0u, unsigned(SCREEN_WIDTH - 1), unsigned(SCREEN_HEIGHT - 1), 72u, 72u}) {
        Put16(&file, field);
    }
    file.resize(65, 0);
    file.push_back(3);
    Put16(&file, SCREEN_WIDTH);
    file.resize(128, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                file.insert(file.end(), {0xC1, rgb[3 * (size_t(y) * SCREEN_WIDTH + x) + plane]});
            }
        }
    }
    return file;
}

// A truecolour TGA (type 2) of 24-bit pixels, blue first, bottom row first.
static std::vector<unsigned char> RgbTga(const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(&file, SCREEN_WIDTH);
    Put16(&file, SCREEN_HEIGHT);
    file.insert(file.end(), {24, 0});
    for (int y = SCREEN_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const unsigned char* pixel = &rgb[3 * (size_t(y) * SCREEN_WIDTH + x)];
            file.insert(file.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return file;
}

// Truecolour PCX and TGA are read as RGB; a picture of few colours keeps
// them exactly, as any RGB picture does.
TEST_F(IndexedImportTest, TruecolourPcxAndTgaAreReadAsRgb)
{
    IndexedPicture picture = ScreenPicture(200);
    std::vector<unsigned char> rgb;
    for (unsigned char index : picture.indices) {
        rgb.insert(rgb.end(), &picture.colours[3 * index], &picture.colours[3 * index] + 3);
    }
    for (const auto& file : {RgbPcx(rgb), RgbTga(rgb)}) {
        ASSERT_TRUE(WriteBytes("truecolour", file));
        ToolRun run = RunTool({"import", "truecolour", "data/taverne"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("every colour kept"), std::string::npos) << run.out;
        EXPECT_TRUE(ExpandPair("data/taverne") == rgb);
    }
}
