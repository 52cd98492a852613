// The broken cube bitmaps of the end-to-end table, as the running program
// meets them: each row's file, and what the program shows for it (the
// loader's box and "Initialization Failed.", or the first screen).
#pragma once

#include <string>
#include <vector>

struct BadBitmapCase {
    const char* name;
    std::vector<unsigned char> (*make)();  // the file's bytes; nullptr: a folder in its place
    const char* boxText;                   // the loader's text; none when it fails silently
    bool runs;                             // a readable picture: the program starts
};

extern const BadBitmapCase BAD_BITMAP_CASES[];
extern const int BAD_BITMAP_CASE_COUNT;

// The loader's texts.
extern const char* const CANNOT_OPEN_BITMAP;
extern const char* const UNKNOWN_BITMAP_FORMAT;
extern const char* const BITMAP_CONVERSION_ERROR;

// Puts the case's file (or folder) where the cube bitmap is.
bool PlaceBadBitmap(const BadBitmapCase& badFile, const std::string& path);

// A 24-bit BMP of mid-grey pixels (what the cube shows does not matter
// here) with an info header of infoSize bytes (12: a core header) and
// pixelBytes bytes of pixel data (the full padded rows when negative).
std::vector<unsigned char> GreyBitmapFile(int width, int height, unsigned infoSize, long pixelBytes);

// A failing case is named, not dumped as bytes.
void PrintTo(const BadBitmapCase& badFile, std::ostream* out);
