// Deterministic sample data: the two screen images (residenz, a house front
// under a blue sky; taverne, a wood-panelled tavern room) and the cube
// bitmap, as bytes for tests and as the files of a data folder.
#pragma once

#include <vector>

#include "files/screen_pair_format.h"

// Both screens: rows 0..7 are one flat stripe of SAMPLE_TOP_STRIPE and rows
// 472..479 one of SAMPLE_BOTTOM_STRIPE, so an upside-down picture is obvious.
constexpr unsigned char SAMPLE_TOP_STRIPE[3] = {255, 255, 0};
constexpr unsigned char SAMPLE_BOTTOM_STRIPE[3] = {0, 255, 255};
constexpr int SAMPLE_STRIPE_ROWS = 8;

// Each screen has a flat rectangle of its own colour in the middle: pixels
// x 240..399, y 180..299 (inclusive), well inside the screen quad. Residenz
// shows a magenta banner there, taverne a green card table. Neither colour
// (nor white) occurs anywhere in the other screen, and the three stay far
// apart after 5-6-5 quantisation.
constexpr int SAMPLE_SIGNATURE_LEFT = 240;
constexpr int SAMPLE_SIGNATURE_TOP = 180;
constexpr int SAMPLE_SIGNATURE_RIGHT = 399;
constexpr int SAMPLE_SIGNATURE_BOTTOM = 299;
constexpr unsigned char SAMPLE_SIGNATURE[][3] = {{255, 0, 255}, {0, 255, 0}};
static_assert(sizeof SAMPLE_SIGNATURE / sizeof SAMPLE_SIGNATURE[0] == SCREEN_COUNT,
              "each screen of ScreenImageList has a signature colour");

// Screen entry 0 (residenz) or 1 (taverne) of ScreenImageList: 307,200 colour-map indices, top
// row first, and the 768-byte colour map. Each uses every one of its 256 colours.
void MakeSampleScreenImage(int entry, unsigned char* indices, unsigned char* colourMap);

// The cube bitmap: 256 x 256, an 8 x 8 checker of gold and blue with a large
// black "F" (showing up, down and mirror images) inside a red border
// SAMPLE_BITMAP_BORDER pixels wide.
constexpr int SAMPLE_BITMAP_SIZE = 256;
constexpr int SAMPLE_BITMAP_BORDER = 12;
constexpr unsigned char SAMPLE_BITMAP_BORDER_COLOUR[3] = {200, 30, 30};

// The bitmap's pixels as RGB, top row first: 256 x 256 x 3 bytes.
void MakeSampleBitmap(unsigned char* rgb);
// The whole bitmap file: a 24-bit uncompressed BMP, rows bottom-up.
std::vector<unsigned char> MakeSampleBitmapFile();

// Writes residenz.chk, residenz.cma, taverne.chk, taverne.cma and vrq.bmp
// into folder (UTF-8), creating it (and its parents) when missing.
bool WriteSampleDataFolder(const char* folder);
