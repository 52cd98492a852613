// The screenshot PNG writer: what it writes reads back through libpng as the
// same RGB pixels, and it refuses what it cannot write.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/png_writer.h"

// The file read back as 8-bit RGB; empty when libpng cannot read it.
static std::vector<unsigned char> ReadBackRgb(const std::string& path, png_uint_32* width, png_uint_32* height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return rgb;
    }
    *width = image.width;
    *height = image.height;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        rgb.clear();
    }
    png_image_free(&image);
    return rgb;
}

TEST(PngWriterTest, WritesAnRgbImageThatReadsBack)
{
    // Odd width, so a row-stride slip shows; extreme values in every channel.
    const int width = 3;
    const int height = 2;
    const std::vector<unsigned char> rgb = {
        255, 0, 0,   0, 255, 0,   0, 0, 255,
        1, 2, 3,     250, 251, 252, 128, 64, 32,
    };
    std::string path = testing::TempDir() + "harness_png_test.png";
    ASSERT_TRUE(WritePng(path, rgb.data(), width, height));
    png_uint_32 readWidth = 0, readHeight = 0;
    EXPECT_EQ(ReadBackRgb(path, &readWidth, &readHeight), rgb);
    EXPECT_EQ(readWidth, png_uint_32(width));
    EXPECT_EQ(readHeight, png_uint_32(height));
    remove(path.c_str());
}

TEST(PngWriterTest, RefusesEmptyImagesAndUnwritablePaths)
{
    const unsigned char pixel[3] = {0, 0, 0};
    EXPECT_FALSE(WritePng(testing::TempDir() + "empty.png", pixel, 0, 1));
    EXPECT_FALSE(WritePng(testing::TempDir() + "null.png", nullptr, 1, 1));
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", pixel, 1, 1));
}
