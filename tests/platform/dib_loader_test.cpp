// The BMP loader: every header and pixel layout it accepts gives the same
// picture as bottom-up packed RGB; everything else gives its one message box.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dib_loader.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_seams.h"

namespace {

// Draws one small picture into BMP files of many header and pixel layouts, loads each through
// auxDIBImageLoadA and compares the result with the same picture worked out directly. MakeBmp and
// ExpectedPixels take their colours from the same PictureIndex and PALETTE, so a mismatch points
// at the loader or at the encoding of that layout. The rejection tests start from a good file and
// damage it with Patched or by cutting it short. Message boxes are recorded instead of awaited,
// and the record adds up until ResetMessageBoxes, so a test that counts boxes resets it before the
// load.
typedef std::vector<unsigned char> Bytes;

// The eight colours every fixture draws with: components 0 or 255 only, so
// that 5- and 6-bit fields widen back to them exactly.
const unsigned char PALETTE[8][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
    {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
};

// 5 x 3: rows of 15, 10 and 5 bytes at 24 bits, none a multiple of 4, so
// every depth has row padding to get right.
constexpr int PICTURE_WIDTH = 5;
constexpr int PICTURE_HEIGHT = 3;

// How pixels are stored, apart from their depth: Palette serves 1, 4 and 8 bits, and BmpCase::bits
// tells which. MakeBmp derives the compression field and the need for colour masks from this
// value, so a new layout needs a branch there as well as in EncodeRow.
enum Layout { Palette, Rle8, Rle4, Rgb555, Bitfield565, Bgr24, Bgrx32, Bitfield32 };

struct BmpCase {
    const char* name;
    // The info header's length in bytes, which also selects its form: 12 has 16-bit sizes and
    // 3-byte palette entries, while the larger ones have 32-bit sizes and 4-byte entries.
    uint32_t infoSize;
    int bits;
    Layout layout;
    bool topDown;
};

// Colour index of a picture pixel (row 0 at the top); 1-bit files use two colours.
int PictureIndex(int x, int y, int bits)
{
    int colours = bits == 1 ? 2 : 8;
    // With eight colours the rows are 0 1 2 3 4, then 3 4 5 6 7, then 6 7 0 1 2. Every colour is
    // used and no two rows are alike, so swapped rows or a shifted column show up in the
    // comparison.
    return (x + 3 * y) % colours;
}

void Put16(Bytes* out, uint32_t value)
{
    out->push_back(value & 0xFF);
    out->push_back((value >> 8) & 0xFF);
}

void Put32(Bytes* out, uint32_t value)
{
    // Low half first, and Put16 writes its low byte first, so 0x0000F800 becomes 00 F8 00 00.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One file row's bytes, padded to 4 bytes where the layout pads.
Bytes EncodeRow(const BmpCase& c, int y)
{
    Bytes row;
    if (c.layout == Rle8 || c.layout == Rle4) {
        // Encoded mode, one pixel per pair, then end of line.
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            int index = PictureIndex(x, y, c.bits);
            row.push_back(1);
            // An RLE4 value byte holds two pixels, the first in the high half, so index 5 is
            // written as 0x50 and a run of one uses only that half.
            row.push_back(c.layout == Rle8 ? index : index << 4);
        }
        row.push_back(0);
        row.push_back(0);
        // Leaves before the padding below: the end-of-line pair closes an RLE row, which is 5 * 2
        // + 2 = 12 bytes here.
        return row;
    }
    int packed = 0;
    int packedBits = 0;
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        int index = PictureIndex(x, y, c.bits);
        const unsigned char* rgb = PALETTE[index];
        // A component of 255 becomes 31 in five bits and 63 in six, the largest value of each
        // field, and 0 stays 0.
        uint32_t r5 = rgb[0] >> 3, g5 = rgb[1] >> 3, b5 = rgb[2] >> 3, g6 = rgb[1] >> 2;
        switch (c.layout) {
        case Palette:
            // The leftmost pixel ends up in the highest bits. The depths 1, 4 and 8 divide 8, so a
            // byte fills up exactly and no pixel straddles two bytes.
            packed = (packed << c.bits) | index;
            packedBits += c.bits;
            if (packedBits == 8) {
                row.push_back(packed);
                packed = packedBits = 0;
            }
            break;
        case Rgb555: Put16(&row, (r5 << 10) | (g5 << 5) | b5); break;
        case Bitfield565: Put16(&row, (r5 << 11) | (g6 << 5) | b5); break;
        case Bgr24: row.insert(row.end(), {rgb[2], rgb[1], rgb[0]}); break;
        case Bgrx32: row.insert(row.end(), {rgb[2], rgb[1], rgb[0], 0}); break;
        // Red in the low byte, and an alpha that must not reach the picture.
        case Bitfield32: row.insert(row.end(), {rgb[0], rgb[1], rgb[2], 0x40}); break;
        default: break;
        }
    }
    if (packedBits > 0) {
        // The last, partly filled byte is moved up to the high bits. At 1 bit the top row 0 1 0 1
        // 0 is 01010, shifted by 3 to 0x50; at 4 bits the fifth pixel, index 4, becomes 0x40.
        row.push_back(packed << (8 - packedBits));
    }
    // Rows of 15, 10, 5, 3 and 1 bytes grow to 16, 12, 8, 4 and 4; the 20 bytes of a 32-bit row
    // stay as they are.
    while (row.size() % 4 != 0) {
        row.push_back(0);
    }
    return row;
}

// The colour masks a bit-field layout declares (red, green, blue, alpha).
void MasksOf(Layout layout, uint32_t masks[4])
{
    // The alpha mask of 0 says that 5-6-5 has no alpha bits. Layouts without bit fields get the
    // 32-bit masks, which MakeBmp then does not write.
    uint32_t of565[4] = {0xF800, 0x07E0, 0x001F, 0};
    uint32_t of32[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    for (int i = 0; i < 4; ++i) {
        masks[i] = layout == Bitfield565 ? of565[i] : of32[i];
    }
}

// Builds the header, masks, palette and pixels first and the 14-byte file header after them,
// because the total size and the pixel offset in it depend on their lengths.
Bytes MakeBmp(const BmpCase& c)
{
    bool bitfields = c.layout == Bitfield565 || c.layout == Bitfield32;
    uint32_t compression = c.layout == Rle8 ? 1 : c.layout == Rle4 ? 2 : bitfields ? 3 : 0;
    bool palette = c.bits <= 8;
    int entryBytes = c.infoSize == 12 ? 3 : 4;
    uint32_t masks[4];
    MasksOf(c.layout, masks);

    Bytes info;
    Put32(&info, c.infoSize);
    // A negative height marks a file whose first row is the top one. The row loop below must
    // follow the same flag, or header and pixels would disagree.
    int32_t height = c.topDown ? -PICTURE_HEIGHT : PICTURE_HEIGHT;
    if (c.infoSize == 12) {
        Put16(&info, PICTURE_WIDTH);
        Put16(&info, uint16_t(height));
        Put16(&info, 1);
        Put16(&info, c.bits);
    } else {
        Put32(&info, PICTURE_WIDTH);
        Put32(&info, uint32_t(height));
        Put16(&info, 1);
        Put16(&info, c.bits);
        Put32(&info, compression);
        Put32(&info, 0);               // image size: may be 0 for uncompressed
        Put32(&info, 2835);
        Put32(&info, 2835);
        Put32(&info, 0);               // colours used: all of the depth's
        Put32(&info, 0);
        // The masks sit inside headers from 52 bytes on, after a 40-byte one.
        int inHeader = c.infoSize >= 56 ? 4 : c.infoSize >= 52 ? 3 : 0;
        // A header with room for masks gets these fields even when they are unused, as zeros, so
        // that the colour space still lands at byte 40 + 16 = 56.
        for (int i = 0; i < inHeader; ++i) {
            Put32(&info, bitfields ? masks[i] : 0);
        }
        if (c.infoSize >= 108) {
            Put32(&info, 0x73524742);  // colour space 'sRGB'
        }
        // Fills the rest of a long header with zeros. The 40-byte header is already complete here
        // and does not change.
        info.resize(c.infoSize, 0);
        // After a 40-byte header only three masks follow, with no alpha, and they count towards
        // the pixel offset: 14 + 40 + 12 = 66.
        if (bitfields && c.infoSize == 40) {
            for (int i = 0; i < 3; ++i) {
                Put32(&info, masks[i]);
            }
        }
    }
    if (palette) {
        // Colours used is 0, which means the full table of the depth, so 8 bits need 256 entries.
        // The eight colours simply repeat; the picture uses only the first eight.
        for (int i = 0; i < (1 << c.bits); ++i) {
            const unsigned char* rgb = PALETTE[i % 8];
            info.insert(info.end(), {rgb[2], rgb[1], rgb[0]});
            if (entryBytes == 4) {
                info.push_back(0);
            }
        }
    }

    Bytes pixels;
    for (int fileRow = 0; fileRow < PICTURE_HEIGHT; ++fileRow) {
        // In a bottom-up file, file row 0 is picture row 2.
        int y = c.topDown ? fileRow : PICTURE_HEIGHT - 1 - fileRow;
        Bytes row = EncodeRow(c, y);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    if (c.layout == Rle8 || c.layout == Rle4) {
        // The end-of-bitmap pair, which closes the RLE data after the last row's end of line.
        pixels.insert(pixels.end(), {0, 1});
    }

    Bytes file = {'B', 'M'};
    // For the plain 24-bit file this is 14 + 40 = 54, and with three rows of 16 bytes the whole
    // file is 102 bytes. The tests below rely on that 54.
    uint32_t offset = 14 + uint32_t(info.size());
    Put32(&file, offset + uint32_t(pixels.size()));
    Put32(&file, 0);
    Put32(&file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// The picture as the loader must hand it over: RGB, bottom row first, packed.
Bytes ExpectedPixels(int bits)
{
    Bytes rgb;
    // The order is the same for top-down files: the loader has to turn those over. Only the depth
    // matters here, because 1-bit pictures use two colours.
    for (int y = PICTURE_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const unsigned char* colour = PALETTE[PictureIndex(x, y, bits)];
            rgb.insert(rgb.end(), colour, colour + 3);
        }
    }
    return rgb;
}

class DibLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTemporaryFolder("dib");
        ASSERT_FALSE(folder.empty());
        ResetMessageBoxes();
        ClearInjectedFailures();
    }

    void TearDown() override
    {
        // A failure that was armed but not used up must not hit a later test.
        ClearInjectedFailures();
        RemoveFolder(folder);
    }

    std::string WriteFile(const char* name, const Bytes& bytes)
    {
        std::string path = folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_NE(file, nullptr);
        if (file) {
            // The data pointer of an empty vector may be null. The file is still created, with no
            // bytes, as the empty-file case needs.
            if (!bytes.empty()) {
                fwrite(bytes.data(), 1, bytes.size(), file);
            }
            fclose(file);
        }
        return path;
    }

    std::string folder;
};

TEST_F(DibLoaderTest, AcceptedVariantsGiveThePictureBottomRowFirst)
{
    const BmpCase cases[] = {
        {"24-bit, 40-byte header", 40, 24, Bgr24, false},
        {"24-bit top-down", 40, 24, Bgr24, true},
        {"24-bit, 12-byte header", 12, 24, Bgr24, false},
        {"8-bit palette, 12-byte header", 12, 8, Palette, false},
        {"1-bit palette", 40, 1, Palette, false},
        {"4-bit palette", 40, 4, Palette, false},
        {"8-bit palette", 40, 8, Palette, false},
        {"8-bit palette top-down", 40, 8, Palette, true},
        {"8-bit RLE", 40, 8, Rle8, false},
        {"4-bit RLE", 40, 4, Rle4, false},
        {"16-bit 5-5-5", 40, 16, Rgb555, false},
        {"16-bit 5-6-5 bit fields", 40, 16, Bitfield565, false},
        {"16-bit 5-6-5 bit fields, 52-byte header", 52, 16, Bitfield565, false},
        {"32-bit", 40, 32, Bgrx32, false},
        {"32-bit bit fields, red low", 40, 32, Bitfield32, false},
        {"32-bit bit fields with alpha, 56-byte header", 56, 32, Bitfield32, false},
        {"32-bit bit fields with alpha, 108-byte header", 108, 32, Bitfield32, false},
        {"24-bit, 124-byte header", 124, 24, Bgr24, false},
        {"32-bit top-down, 124-byte header", 124, 32, Bitfield32, true},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case counts its own boxes; without this a message from one case would fail those
        // after it.
        ResetMessageBoxes();
        std::string path = WriteFile("case.bmp", MakeBmp(c));
        RgbImage* image = auxDIBImageLoadA(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, PICTURE_WIDTH);
        EXPECT_EQ(image->height, PICTURE_HEIGHT);
        Bytes got(image->pixels, image->pixels + PICTURE_WIDTH * PICTURE_HEIGHT * 3);
        EXPECT_EQ(got, ExpectedPixels(c.bits));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        // The pixels are an allocation of their own and must go first, since their pointer is read
        // from the image.
        free(image->pixels);
        free(image);
    }
}

// Overwrites the little-endian field at offset with value.
Bytes Patched(Bytes bytes, size_t offset, uint32_t value, int size = 4)
{
    // The bytes are a copy, so the good file can serve many cases. The tests patch the info header
    // size at 14, width at 18, height at 22, bit count at 28 and compression at 30. An offset past
    // the end makes at() throw instead of writing outside.
    for (int i = 0; i < size; ++i) {
        bytes.at(offset + i) = (value >> (8 * i)) & 0xFF;
    }
    return bytes;
}

TEST_F(DibLoaderTest, RejectedFilesShowTheirMessageAndGiveNothing)
{
    const Bytes good = MakeBmp({"", 40, 24, Bgr24, false});
    const Bytes rle = MakeBmp({"", 40, 8, Rle8, false});
    // A 4096 x 4096 claim passes the header checks and fails only because no pixels follow the 54
    // header bytes. The 16384 claim below is refused by the headers, hence the other message.
    Bytes largestClaim = Patched(Patched(good, 18, 4096), 22, 4096);
    largestClaim.resize(54);
    Bytes hugeClaim = Patched(Patched(good, 18, 16384), 22, 16384);
    hugeClaim.resize(54);
    // A few bytes of RLE that claim a picture of 768 MiB: refused by its
    // headers, before a byte is allocated for it.
    const Bytes rleBomb = Patched(Patched(rle, 18, 16384), 22, 16384);
    const std::string unknown = "Unknown DIB file format.";
    const std::string conversion = "Image file conversion error.";
    // The message "open" is a marker: the real text holds the file's path and is put together in
    // the loop. In the "one byte short" case the missing byte is only the last row's padding. The
    // RLE case loses six bytes: the end of the bitmap, the end of the last line and the pair of
    // its last pixel.
    struct RejectCase {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"empty file", {}, "open"},
        {"shorter than the file header", Bytes(good.begin(), good.begin() + 10), "open"},
        {"no BM signature", Patched(good, 0, 'B' | ('A' << 8), 2), unknown},
        {"cut inside the info header", Bytes(good.begin(), good.begin() + 30), unknown},
        {"64-byte info header", Patched(good, 14, 64), unknown},
        {"info header size 0", Patched(good, 14, 0), unknown},
        {"zero width", Patched(good, 18, 0), unknown},
        {"negative width", Patched(good, 18, uint32_t(-5)), unknown},
        {"zero height", Patched(good, 22, 0), unknown},
        {"width over 4096", Patched(good, 18, 4097), unknown},
        {"height over 4096", Patched(good, 22, 4097), unknown},
        {"height under -4096", Patched(good, 22, uint32_t(-4097)), unknown},
        {"most negative height", Patched(good, 22, uint32_t(INT32_MIN)), unknown},
        {"2 bits per pixel", Patched(good, 28, 2, 2), unknown},
        {"0 bits per pixel", Patched(good, 28, 0, 2), unknown},
        {"JPEG compression", Patched(good, 30, 4), unknown},
        {"RLE8 at 24 bits", Patched(good, 30, 1), unknown},
        {"bit fields at 24 bits", Patched(good, 30, 3), unknown},
        {"pixel rows one byte short", Bytes(good.begin(), good.end() - 1), conversion},
        {"pixel offset past the end", Patched(good, 10, 1u << 30), conversion},
        {"4096 x 4096 claimed, no pixels", largestClaim, conversion},
        {"16384 x 16384 claimed, no pixels", hugeClaim, unknown},
        {"RLE8 claiming 16384 x 16384", rleBomb, unknown},
        {"RLE data ending inside the picture", Bytes(rle.begin(), rle.end() - 6), conversion},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMessageBoxes();
        std::string path = WriteFile("bad.bmp", c.file);
        EXPECT_EQ(auxDIBImageLoadA(path.c_str()), nullptr);
        // Fatal, because the lines below index the first box.
        ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
        std::string expected = c.message == "open" ? "Failed to open DIB file " + path + ".\n"
                                                   : c.message;
        EXPECT_EQ(RecordedMessageBoxes()[0].text, expected);
        EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Error");
        EXPECT_EQ(RecordedMessageBoxes()[0].type, MB_OK);
    }
}

// The largest side accepted, either way round, still loads.
TEST_F(DibLoaderTest, SidesOf4096Load)
{
    const Bytes good = MakeBmp({"", 40, 24, Bgr24, false});
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "4096 x 1" : "1 x 4096");
        int32_t width = wide ? 4096 : 1;
        int32_t height = wide ? 1 : 4096;
        // Rounds up to a multiple of 4: width 4096 gives 12288, which needs no padding, and width
        // 1 gives 3 rounded up to 4.
        size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
        Bytes file = Patched(Patched(good, 18, uint32_t(width)), 22, uint32_t(height));
        // Cuts the fixture down to its headers first, so that every pixel byte added next is 200.
        file.resize(54);
        file.resize(54 + rowBytes * size_t(height), 200);
        ResetMessageBoxes();
        RgbImage* image = auxDIBImageLoadA(WriteFile("edge.bmp", file).c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        // The very last byte, index 12287 either way round, shows that the far end of the picture
        // was filled.
        EXPECT_EQ(image->pixels[size_t(width) * size_t(height) * 3 - 1], 200);
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        free(image->pixels);
        free(image);
    }
}

TEST_F(DibLoaderTest, MissingFileAndNoMemoryHaveTheirOwnMessages)
{
    std::string missing = folder + "/none.bmp";
    EXPECT_EQ(auxDIBImageLoadA(missing.c_str()), nullptr);
    // Armed only after the missing file was tried, and used with a file that is good, so that
    // memory is the one thing that can fail. The boxes are not reset in between: both messages are
    // checked together below.
    FailNextCall("auxDIBImageLoadA.malloc");
    std::string good = WriteFile("good.bmp", MakeBmp({"", 40, 24, Bgr24, false}));
    EXPECT_EQ(auxDIBImageLoadA(good.c_str()), nullptr);
    ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Failed to open DIB file " + missing + ".\n");
    EXPECT_EQ(RecordedMessageBoxes()[1].text, "Out of memory.");
    EXPECT_EQ(RecordedMessageBoxes()[1].caption, "Error");
}

}  // namespace
