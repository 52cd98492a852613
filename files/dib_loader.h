// The DIB (Windows BMP) file loader the cube texture is read with: our own
// stand-in for the auxiliary library's loader, the same on every backend.
#pragma once

#include <cstddef>
#include <cstdint>

// An image as the loader hands it over: width x height RGB triplets, red
// first, the bottom row of the picture first, rows tightly packed (3 x width
// bytes). The caller frees pixels, then the record, with free().
struct RgbImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;
};

// Why a load failed: the text of the loader's box, and what was wrong, in
// words ("an unknown info header size of 20 bytes").
struct DibFailure {
    char boxText[1024];
    char cause[256];
};

// Loads a BMP file (opened with OpenDataFile) into a newly allocated
// RgbImage, or shows one message box of its own (caption "Error", an OK
// button), writes "orvessa: <path>: <cause>" as one line on standard error,
// and returns nullptr. The box texts: "Failed to open DIB file <path>.\n"
// for a file that cannot be read or is shorter than a file header, "Unknown
// DIB file format." for headers it does not read or a side over 4096 (or
// over the limit set below), "Image file conversion error." for a colour
// table or masks cut by the file's end and pixels that end early or do not
// decode (see DecodeDibPixels), "Out of memory.". Only the headers, the
// colour table and the pixel data they call for are read, however long the
// file.
RgbImage* auxDIBImageLoadA(const char* path);  // in bitmap_image.cpp

// The same load, silent: the image, or nullptr with failure filled in.
RgbImage* LoadDibFile(const char* path, DibFailure* failure);

// The same load from size bytes already in memory; name stands for the
// file in the box text.
RgbImage* LoadDibBytes(const char* name, const unsigned char* bytes, size_t size,
                       DibFailure* failure);

// Lowers the longest side accepted below 4096, for a renderer whose GL
// context holds no larger texture; 0 or anything over 4096 restores 4096.
// The loader itself knows nothing of GL.
void SetBitmapSideLimit(int32_t longest);
