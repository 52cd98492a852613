// What the bitmap loader (dib_loader.cpp) knows of a BMP file once its
// headers passed the checks, and the pixel decoding (dib_decode.cpp), the
// same on every platform: pure over bytes, so it can be tested and timed
// without a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib_loader.h"

// The info header's compression codes the loader accepts.
constexpr uint32_t DIB_COMPRESSION_RGB = 0;
constexpr uint32_t DIB_COMPRESSION_RLE8 = 1;
constexpr uint32_t DIB_COMPRESSION_RLE4 = 2;
constexpr uint32_t DIB_COMPRESSION_BITFIELDS = 3;

// The largest colour table a palettised file can use.
constexpr uint32_t DIB_MAX_COLOURS = 256;

// The headers' fields, as far as the checks and the decoding need them: a
// width of 1 to 4096, a height of 1 to 4096 either way (negative: top row
// first), both no more than the renderer's texture limit, a known
// info-header size (12, 40, 52, 56, 108 or 124), a depth of 1, 4, 8, 16, 24
// or 32 with a compression that goes with it.
struct DibHeader {
    uint32_t pixelOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint32_t compression;
    // Palettised files: the colour table as RGB, its entries past the file's
    // own count black, so that any index a pixel holds reads a colour.
    uint32_t colourCount;
    unsigned char palette[DIB_MAX_COLOURS][3];
    // 16- and 32-bit files: the red, green and blue masks, the file's own
    // with bit fields, else the defaults of the depth (5-5-5, 8-8-8).
    uint32_t masks[3];
};

// How decoding ended; the loader maps each to its message box.
enum class DibDecode { Decoded, ConversionError, OutOfMemory };

// The number of pixel-data bytes the loader reads for the header: exactly
// the padded rows when uncompressed; for RLE the longest stream that can
// describe the picture (4 bytes a pixel, as a one-pixel move costs, 4 a row
// and the end code), so a longer file is not read past that.
uint64_t DibPixelBytesNeeded(const DibHeader& header);

// True for RLE8 and RLE4 data, whose length the header does not fix.
bool IsRleCompressed(const DibHeader& header);

// Decodes `size` bytes of pixel data into image: width, height and a buffer
// from AllocateRgbPixels holding RGB triplets, red first, the bottom row
// first, rows tightly packed. On anything but Decoded nothing is left
// allocated. ConversionError: uncompressed rows shorter than the picture;
// bit-field masks that are not contiguous, overlap, or reach past the depth;
// RLE marked top-down; RLE that writes outside the picture or ends before
// its end-of-bitmap code. Indices beyond the file's colour table, and pixels
// an RLE stream skips, read as black.
DibDecode DecodeDibPixels(const DibHeader& header, const unsigned char* pixels, size_t size,
                          RgbImage* image);

// A pixel buffer for width x height RGB triplets (malloc, freed with free()),
// or nullptr when memory cannot be had; the decoding takes its buffer from here.
unsigned char* AllocateRgbPixels(int32_t width, int32_t height);
