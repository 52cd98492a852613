// What the bitmap loader (dib_loader.cpp) knows of a BMP file once its
// headers passed the checks, and the pixel decoding (dib_decode.cpp), the
// same on every platform: pure over bytes into a buffer its caller gives,
// so it can be tested and timed without a file and knows nothing of the
// loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/dib_loader.h"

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

// The number of pixel-data bytes the loader reads for the header: exactly
// the padded rows when uncompressed; for RLE the longest stream that can
// describe the picture (4 bytes a pixel, as a one-pixel move costs, 4 a row
// and the end code), so a longer file is not read past that.
uint64_t DibPixelBytesNeeded(const DibHeader& header);

// True for RLE8 and RLE4 data, whose length the header does not fix.
bool IsRleCompressed(const DibHeader& header);

// Why size bytes of pixel data cannot decode for the header, known before
// a picture is allocated for it, or nullptr: colour masks that are not
// contiguous, overlap, or reach past the depth; RLE marked top-down;
// uncompressed rows shorter than the picture.
const char* CheckDibPixels(const DibHeader& header, size_t size);

// Decodes size bytes of pixel data into out, width x |height| RGB triplets
// (red first, the bottom row first, rows tightly packed), and returns
// nullptr; or returns why it cannot (CheckDibPixels's causes, or RLE that
// ends before its end-of-bitmap code), out then holding nothing of use.
// Indices beyond the file's colour table, pixels an RLE stream skips, and
// RLE pixels outside the picture read as black or are dropped.
const char* DecodeDibPixels(const DibHeader& header, const unsigned char* pixels, size_t size,
                            unsigned char* out);
