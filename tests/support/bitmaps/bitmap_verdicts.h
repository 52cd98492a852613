// The bitmap table: generated BMP files of every layout the loader reads and
// of each damaged kind, each row with the one verdict that the loader on
// every platform and `orvessa-data check` must give it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BitmapVerdict {
    std::string name;
    std::vector<unsigned char> file;
    // nullptr: the file is shown, as width x height RGB triplets, bottom row
    // first, rows packed; else the text of the loader's one box.
    const char* boxText;
    int32_t width;
    int32_t height;
    std::vector<unsigned char> rgb;
    // Refused rows: words the loader's cause must hold (on standard error
    // beside the box, and in check's line).
    std::string cause;
};

// The box texts; the first has the file's path in place of %s.
extern const char* const BITMAP_CANNOT_OPEN;
extern const char* const BITMAP_UNKNOWN_FORMAT;
extern const char* const BITMAP_CONVERSION_ERROR;

// Every row: the layouts by depth, compression, header size and row order,
// the bit-field masks, and the damaged kinds with the rule each follows.
std::vector<BitmapVerdict> MakeBitmapVerdicts();

// The box text the row expects when its file is at path ("" when shown).
std::string ExpectedBoxText(const BitmapVerdict& row, const std::string& path);
