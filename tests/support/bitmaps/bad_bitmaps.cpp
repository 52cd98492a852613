// The end-to-end table of broken cube bitmaps and its grey fixture.
#include "tests/support/bitmaps/bad_bitmaps.h"

#include <ostream>

#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/folders/whole_files.h"

const char* const CANNOT_OPEN_BITMAP = "Failed to open DIB file Data/vrq.bmp.\n";
const char* const UNKNOWN_BITMAP_FORMAT = "Unknown DIB file format.";
const char* const BITMAP_CONVERSION_ERROR = "Image file conversion error.";

std::vector<unsigned char> GreyBitmapFile(int width, int height, unsigned infoSize, long pixelBytes)
{
    if (pixelBytes < 0) {
        pixelBytes = RowBytes24(width) * (height < 0 ? -long(height) : long(height));
    }
    BitmapFileParts parts = {infoSize, width, height, 24, 0, {0, 0, 0, 0}, 0, {},
                             std::vector<unsigned char>(size_t(pixelBytes), 128)};
    return MakeBitmapFile(parts);
}

namespace {

std::vector<unsigned char> EmptyFile() { return {}; }
// 30 bytes: the info header ends early.
std::vector<unsigned char> HeaderCut()
{
    std::vector<unsigned char> bytes = GreyBitmapFile(4, 4, 40, -1);
    bytes.resize(30);
    return bytes;
}
// Half the pixel rows.
std::vector<unsigned char> PixelsCut() { return GreyBitmapFile(64, 64, 40, 64 * 64 * 3 / 2); }
std::vector<unsigned char> InfoSize64() { return GreyBitmapFile(4, 4, 64, -1); }
std::vector<unsigned char> ZeroWidth() { return GreyBitmapFile(0, 4, 40, 48); }
std::vector<unsigned char> ZeroHeight() { return GreyBitmapFile(4, 0, 40, 48); }
std::vector<unsigned char> NegativeWidth() { return GreyBitmapFile(-4, 4, 40, -1); }
// Rows top-down: readable.
std::vector<unsigned char> TopDown() { return GreyBitmapFile(4, -4, 40, -1); }
// Past any side the loader accepts.
std::vector<unsigned char> HugeWidth() { return GreyBitmapFile(1 << 30, 1, 40, 64); }
// The largest sides accepted, a few bytes given.
std::vector<unsigned char> LargestButShort() { return GreyBitmapFile(4096, 4096, 40, 64); }
// 16384 x 16384 claimed (past the sides accepted), a few bytes given.
std::vector<unsigned char> HugeButShort() { return GreyBitmapFile(16384, 16384, 40, 64); }
// 3-pixel rows padded to 12 bytes.
std::vector<unsigned char> ThreeWide() { return GreyBitmapFile(3, 2, 40, -1); }

}  // namespace

// A file that cannot be opened as a file at all (a folder) is passed over
// by the loader without a word.
const BadBitmapCase BAD_BITMAP_CASES[] = {
    {"BitmapEmpty", EmptyFile, CANNOT_OPEN_BITMAP, false},
    {"BitmapIsAFolder", nullptr, nullptr, false},
    {"BitmapHeaderCut", HeaderCut, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapPixelsCut", PixelsCut, BITMAP_CONVERSION_ERROR, false},
    {"BitmapUnknownInfoSize", InfoSize64, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapZeroWidth", ZeroWidth, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapZeroHeight", ZeroHeight, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapNegativeWidth", NegativeWidth, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapNegativeHeightIsTopDown", TopDown, nullptr, true},
    {"BitmapHugeWidth", HugeWidth, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapLargestButShort", LargestButShort, BITMAP_CONVERSION_ERROR, false},
    {"BitmapHugeButShort", HugeButShort, UNKNOWN_BITMAP_FORMAT, false},
    {"BitmapThreePixelRows", ThreeWide, nullptr, true},
};
const int BAD_BITMAP_CASE_COUNT = int(sizeof BAD_BITMAP_CASES / sizeof BAD_BITMAP_CASES[0]);

bool PlaceBadBitmap(const BadBitmapCase& badFile, const std::string& path)
{
    return badFile.make ? WriteBytes(path, badFile.make()) : ReplaceWithFolder(path);
}

void PrintTo(const BadBitmapCase& badFile, std::ostream* out)
{
    *out << badFile.name;
}
