// Reading a PNG (libpng), JPEG (libjpeg-turbo) or BMP (the program's own
// bitmap loader) into memory, with every way a file can be wrong turned
// into one sentence for the user.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest picture read: a side of at most 16,384 and 64 million pixels
// in all, checked from the file's header before any pixel buffer exists.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr unsigned long long MAX_IMAGE_PIXELS = 64ull * 1000 * 1000;

// A decoded picture, top row first. A palette PNG keeps its own indices
// and palette (entries past the file's are black), so that a screen
// written out as PNG comes back byte for byte; everything else is RGB (a
// palettised BMP too: its colours are kept exactly when it has at most 256).
// Transparency is already composited on black.
struct DecodedImage {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<unsigned char> pixels;  // indexed: one byte a pixel; else RGB triplets
    unsigned char palette[768] = {};
};

// Decodes the bytes of a PNG or JPEG file. On failure false, with *problem
// set to the sentence ("not a PNG, JPEG or BMP file", "file is truncated",
// "a 12-bit JPEG, which orvessa-data cannot read (unsupported)", ...). BMP
// bytes are not decoded here: the bitmap loader reads them from their file.
bool DecodeImageBytes(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);

// Reads the file by ReadInputFile's rules (a regular file of at most
// 256 MiB) and decodes it, telling the kind by its first bytes: a PNG or
// JPEG as above, a BMP through the bitmap loader (its refusals as
// sentences). *problem as above, or why the file was not read.
bool ReadImageFile(const char* path, DecodedImage* image, std::string* problem);

// The picture as RGB triplets (an indexed one expanded through its palette).
std::vector<unsigned char> ImageAsRgb(const DecodedImage& image);
