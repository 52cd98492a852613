// Screenshots as PNG through libpng's simplified write interface, which
// handles the file, filtering, compression and its own errors.
#include "harness/png_writer.h"

#include <png.h>

// 8-bit RGB, rows packed. libpng reports any failure (the file cannot be
// created or written) as a zero result and removes the file it began.
bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height)
{
    if (!rgb || width <= 0 || height <= 0) {
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb, png_int_32(width) * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}
