// What the tool's tests share: the real orvessa-data run with its output
// and status, the pair it wrote read back, and small pictures written with
// libpng and libjpeg as any other program would write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/folders/whole_files.h"

struct ToolRun {
    int status;  // exit status, -1 when it did not end normally or in time
    std::string out;
    std::string err;
    bool endedInTime;
};

// Runs orvessa-data with the arguments in the current directory, in this
// process's environment changed by each entry of environment ("NAME=value"
// sets NAME, "NAME" alone takes it away). One that has not ended after
// seconds (a generous bound: only a hang passes it) is killed, with
// endedInTime false. outputTo, when given, is an existing file or device
// that standard output goes to in place of run.out, which stays empty.
ToolRun RunTool(const std::vector<std::string>& arguments, int seconds = 300,
                const std::vector<std::string>& environment = {}, const char* outputTo = nullptr);

// The orvessa-data under test, by its absolute path.
const char* DataToolPath();

// The whole file (tests/support/folders/whole_files.h's ReadBytes) as a value to compare,
// an empty one when it cannot be read: a missing file reads as nothing.
std::vector<unsigned char> BytesOf(const std::string& path);

// What the program takes as the picture from a pair's file: the first
// 307,200 bytes of a .chk, the first 768 of a .cma; not the trailer import
// adds after them, whose tag differs from one import to the next.
std::vector<unsigned char> PictureBytesOf(const std::string& path);

// BASE.chk and BASE.cma expanded as the program expands them: 640 x 480 RGB.
std::vector<unsigned char> ExpandPair(const std::string& base);

// A PNG of the given colour type (PNG_COLOR_TYPE_*) at 8 bits a sample, rows
// packed, top row first; palette (256 RGB entries) for palette images,
// alphas for their tRNS (may be empty).
bool WriteTestPng(const std::string& path, int width, int height, int colourType,
                  const std::vector<unsigned char>& samples, const std::vector<unsigned char>& palette = {},
                  const std::vector<unsigned char>& alphas = {});
// An RGB JPEG of the quality given, baseline or progressive, with a
// restart marker every restartRows rows of blocks when that is not 0.
bool WriteTestJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                   int quality, bool progressive = false, int restartRows = 0);
// A four-ink JPEG as print software writes one: the samples stored as
// given (four a pixel), CMYK or YCCK, with or without Adobe's marker (by
// which readers take the stored inks as inverted).
bool WriteTestCmykJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& samples,
                       bool ycck, bool adobeMarker);

// An indexed picture for the writers below: width x height indices, top row
// first, and its colour map (three bytes an entry, as many as it has).
struct IndexedPicture {
    int width;
    int height;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colours;
};

// A GIF through giflib's encoder: the picture as one frame at (left, top) of
// a logical screen of the given size, its colour table (a power of two of
// at most 256 entries) global or the frame's own, rows stored interlaced
// when asked, with a graphic control block naming a transparent index when
// transparent is not -1.
struct GifLayout {
    int screenWidth;
    int screenHeight;
    int left;
    int top;
    int background;
    bool localMap;
    bool interlaced;
    int transparent;
};
bool WriteTestGif(const std::string& path, const IndexedPicture& picture, const GifLayout& layout);

// A PCX, run-length encoded as every PCX is: bits a pixel and planes as
// given (1 x 1, 1 x 4, 4 x 1 or 8 x 1); up to 16 colours in the header, 256
// after the 0x0C marker at the end.
std::vector<unsigned char> MakeTestPcx(const IndexedPicture& picture, int bits, int planes);

// An IFF picture: ILBM of the given bit planes, or (pbm) chunky PBM of 8;
// ByteRun1-compressed when asked; a mask plane after each row's planes
// when masked; a CAMG view mode when viewMode is not 0.
std::vector<unsigned char> MakeTestIff(const IndexedPicture& picture, bool pbm, int planes, bool compressed,
                                       bool masked, uint32_t viewMode = 0);

// A colour-mapped TGA (8-bit indices): map entries of entryBits (15, 16, 24
// or 32; 32 with alpha when alphaBits is 8) from entry mapFirst on, the
// rows RLE-encoded (type 9) or stored (type 1), bottom row first unless
// topFirst. alphas, one an entry, go with 32-bit entries (255 when empty).
std::vector<unsigned char> MakeTestTga(const IndexedPicture& picture, int entryBits, int mapFirst, bool rle,
                                       bool topFirst, const std::vector<unsigned char>& alphas = {},
                                       int alphaBits = 0);

// A palettised BMP of 1, 4 or 8 bits with a 40-byte header, its colour
// count the picture's map, uncompressed or (rle, at 4 and 8 bits) RLE4/RLE8.
std::vector<unsigned char> MakeTestIndexedBitmap(const IndexedPicture& picture, int bits, bool rle);
