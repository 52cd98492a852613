// Windows BMP files made in a test, byte by byte as a test spells them out:
// any header size, depth, compression, masks, palette and pixel array,
// including the broken and hostile ones a loader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What goes into the file; the writer adds the 14-byte file header and lays
// out the info header. infoSize 12 writes a core header (16-bit sides, no
// compression field); 40 and more a BITMAPINFOHEADER padded with zeros to
// infoSize, holding the masks from 52 bytes on (alpha from 56) and the sRGB
// colour space from 108. With compression 3 (bit fields) and a 40-byte
// header, the three colour masks follow the header.
struct BitmapFileParts {
    uint32_t infoSize;
    int32_t width;
    int32_t height;  // negative: rows top-down
    uint16_t bits;
    uint32_t compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t masks[4];     // red, green, blue, alpha
    int32_t pixelsPerMetre;
    std::vector<unsigned char> paletteRgb;  // RGB per entry, written as BGR(0)
    std::vector<unsigned char> pixels;      // the pixel array exactly as stored
};

std::vector<unsigned char> MakeBitmapFile(const BitmapFileParts& parts);

// Where a 40-byte or later info header keeps its colour count in the file.
constexpr size_t BITMAP_COLOURS_USED_OFFSET = 14 + 32;
// Overwrites the little-endian 32-bit field at offset (a header field the
// parts above leave at its usual value).
void PatchLe32(std::vector<unsigned char>* file, size_t offset, uint32_t value);

// Bytes in one stored row of a 24-bit picture: 3 per pixel, padded to 4.
long RowBytes24(int width);
// A 24-bit pixel array, bottom row first and rows padded, of a picture
// given as RGB top row first.
std::vector<unsigned char> BottomUpRows24(int width, int height,
                                          const std::vector<unsigned char>& rgbTopFirst);
// A plain 24-bit uncompressed BMP with a 40-byte header of the picture (RGB,
// top row first).
std::vector<unsigned char> MakeBitmapFile24(int width, int height,
                                            const std::vector<unsigned char>& rgbTopFirst);
