// The DIB (Windows BMP) file loader the cube texture is read with: our own
// stand-in for the auxiliary library's loader, the same on every backend.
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

// Loads a BMP file (opened with OpenDataFile) into a newly allocated
// RgbImage, or shows one message box of its own (caption "Error", an OK
// button) and returns nullptr. The texts: "Failed to open DIB file <path>.\n"
// for a file that cannot be read or is shorter than a file header, "Unknown
// DIB file format." for headers it does not read (a colour table of more
// than 256 entries or cut by the file's end included) or a side over 4096
// (or over the limit set below), "Image file conversion error." for pixels
// that end early or do not decode (see DecodeDibPixels), "Out of memory.".
// Only the headers, the colour table and the pixel data they call for are
// read, however long the file.
RgbImage* auxDIBImageLoadA(const char* path);

// Lowers the longest side accepted below 4096, for a renderer whose GL
// context holds no larger texture; 0 or anything over 4096 restores 4096.
// The loader itself knows nothing of GL.
void SetBitmapSideLimit(int32_t longest);
