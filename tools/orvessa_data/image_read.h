// Reading a PNG (libpng), JPEG (libjpeg-turbo), BMP (the program's own
// bitmap loader), GIF (giflib), PCX, TGA or LBM (indexed_formats.cpp) into
// memory, with every way a file can be wrong turned into one sentence for
// the user.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest picture read: a side of at most 16,384 and 64 million pixels
// in all, checked from the file's header before any pixel buffer exists.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr unsigned long long MAX_IMAGE_PIXELS = 64ull * 1000 * 1000;

// A decoded picture, top row first. An indexed picture (a palette PNG, a
// BMP of 1, 4 or 8 bits, a GIF, a PCX, TGA or LBM of at most 256 colours)
// keeps its own indices and colour map in the file's order (entries past
// the file's are black), so that a screen saved in any of them comes back
// byte for byte; everything else is RGB. Transparency is already
// composited on black: a transparent palette entry reads as black.
struct DecodedImage {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<unsigned char> pixels;  // indexed: one byte a pixel; else RGB triplets
    unsigned char palette[768] = {};
};

// Decodes the bytes of a picture file, telling the kind by its first bytes
// (a TGA, which has no signature, by a plausible header once no other
// kind's matched); a BMP through the bitmap loader, its refusals as
// sentences. On failure false, with *problem set to the sentence ("not a
// PNG, JPEG, BMP, GIF, PCX, TGA or LBM file", "file is truncated", "a
// 12-bit JPEG, which orvessa-data cannot read (unsupported)", ...).
bool DecodeImageBytes(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);

// Reads the file by ReadInputFile's rules (a regular file of at most
// 256 MiB) and decodes it as above. *problem as above, or why the file was
// not read.
bool ReadImageFile(const char* path, DecodedImage* image, std::string* problem);

// The picture as RGB triplets (an indexed one expanded through its palette).
std::vector<unsigned char> ImageAsRgb(const DecodedImage& image);

// What every decoder shares. The size check made from a header alone,
// before any pixel buffer exists: false with the sentence when the picture
// is larger than the limits above.
bool CheckImageSize(unsigned long long width, unsigned long long height, std::string* problem);
// The sentence for a valid picture of a kind the tool does not read ("a HAM
// picture" gives "a HAM picture, which orvessa-data cannot read
// (unsupported): ..."), with the way forward.
std::string UnsupportedPicture(const std::string& kind);
// Colour times opacity, rounded: the picture laid on black.
unsigned char OnBlack(unsigned int colour, unsigned int alpha);
