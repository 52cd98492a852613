// What the bitmap loader (dib_loader.cpp) knows of a BMP file once its
// headers passed the checks, and the one call each backend implements to
// turn the checked file's pixels into the loader's RGB image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib_loader.h"

// The info header's compression codes the loader accepts.
constexpr uint32_t DIB_COMPRESSION_RGB = 0;
constexpr uint32_t DIB_COMPRESSION_RLE8 = 1;
constexpr uint32_t DIB_COMPRESSION_RLE4 = 2;
constexpr uint32_t DIB_COMPRESSION_BITFIELDS = 3;

// The headers' fields, as far as the checks need them: a width of 1 to
// 4096, a height of 1 to 4096 either way (negative: top row first), both
// no more than the current GL context's largest texture side, a
// known info-header size (12, 40, 52, 56, 108 or 124), a depth of 1, 4, 8,
// 16, 24 or 32 with a compression that goes with it, and uncompressed rows
// that all lie inside the file.
struct DibHeader {
    uint32_t pixelOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint32_t compression;
};

// How decoding ended; the loader maps each to its message box.
enum class DibDecode { Decoded, ConversionError, OutOfMemory };

// Implemented by the backend: decodes the pixels of the whole file (`size`
// bytes, headers already checked into `header`) into image: width, height
// and a buffer from AllocateRgbPixels holding RGB triplets, red first, the
// bottom row first, rows tightly packed. On anything but Decoded nothing is
// left allocated. RLE data that ends inside the picture is a ConversionError.
DibDecode DecodeDibPixels(const unsigned char* file, size_t size, const DibHeader& header,
                          RgbImage* image);

// A pixel buffer for width x height RGB triplets (malloc, freed with free()),
// or nullptr when memory cannot be had; backends take their buffer from here.
unsigned char* AllocateRgbPixels(int32_t width, int32_t height);
