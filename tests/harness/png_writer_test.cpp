// The screenshot PNG writer: a file whose chunks check out and whose image
// data inflates back to the rows that were written.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/png_writer.h"

static unsigned long ReadBigEndian(const unsigned char* at)
{
    return (unsigned long)at[0] << 24 | (unsigned long)at[1] << 16 | (unsigned long)at[2] << 8 | at[3];
}

static std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) {
        return bytes;
    }
    int c;
    while ((c = fgetc(in)) != EOF) {
        bytes.push_back((unsigned char)c);
    }
    fclose(in);
    return bytes;
}

TEST(PngWriterTest, WritesAnRgbImageThatReadsBack)
{
    const int width = 3;
    const int height = 2;
    const unsigned char rgb[width * height * 3] = {
        255, 0, 0,   0, 255, 0,   0, 0, 255,
        1, 2, 3,     250, 251, 252, 128, 64, 32,
    };
    std::string path = testing::TempDir() + "platform_png_test.png";
    ASSERT_TRUE(WritePng(path, rgb, width, height));
    std::vector<unsigned char> file = ReadFile(path);
    ASSERT_GT(file.size(), 8u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(signature, signature + 8, file.begin()));

    std::vector<std::string> types;
    std::vector<unsigned char> packed;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        unsigned long length = ReadBigEndian(&file[at]);
        ASSERT_LE(at + 12 + length, file.size());
        std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        uLong crc = crc32(0L, &file[at + 4], uInt(length + 4));
        EXPECT_EQ(crc, ReadBigEndian(&file[at + 8 + length])) << type;
        if (type == "IHDR") {
            EXPECT_EQ(ReadBigEndian(&file[at + 8]), unsigned(width));
            EXPECT_EQ(ReadBigEndian(&file[at + 12]), unsigned(height));
            EXPECT_EQ(file[at + 16], 8) << "bit depth";
            EXPECT_EQ(file[at + 17], 2) << "colour type RGB";
        }
        if (type == "IDAT") {
            packed.insert(packed.end(), &file[at + 8], &file[at + 8] + length);
        }
        types.push_back(type);
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(at, file.size());

    std::vector<unsigned char> rows((width * 3 + 1) * height);
    uLongf rowsSize = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, packed.data(), uLong(packed.size())), Z_OK);
    ASSERT_EQ(rowsSize, rows.size());
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(rows[size_t(y) * (width * 3 + 1)], 0) << "filter byte";
        EXPECT_TRUE(std::equal(rgb + y * width * 3, rgb + (y + 1) * width * 3,
                               rows.begin() + long(y) * (width * 3 + 1) + 1));
    }
    remove(path.c_str());
}

TEST(PngWriterTest, RefusesEmptyImagesAndUnwritablePaths)
{
    const unsigned char pixel[3] = {0, 0, 0};
    EXPECT_FALSE(WritePng(testing::TempDir() + "empty.png", pixel, 0, 1));
    EXPECT_FALSE(WritePng(testing::TempDir() + "null.png", nullptr, 1, 1));
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", pixel, 1, 1));
}
