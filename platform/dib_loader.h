// The DIB (Windows BMP) file loader the cube texture is read with: a stand-in
// for the auxiliary library's loader, over SDL2's BMP reader.
#pragma once

#include <cstdint>

// An image as the loader hands it over: width x height RGB triplets, red
// first, the bottom row of the picture first, rows tightly packed (3 x width
// bytes). The caller frees pixels, then the record, with free().
struct RgbImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;
};

// Loads a BMP file into a newly allocated RgbImage, or shows one message box
// of its own (caption "Error", an OK button) and returns nullptr.
RgbImage* auxDIBImageLoadA(const char* path);
