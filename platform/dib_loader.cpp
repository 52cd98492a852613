// The DIB (Windows BMP) loader, all but the pixel decoding: reads the file,
// checks its headers before anything is allocated for the size they claim,
// hands the pixels to the backend's DecodeDibPixels and shows the box for
// each way loading can fail.
#include "platform/dib_loader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/bitmap_decode.h"
#include "platform/data_file.h"
#include "platform/seams.h"
#include "platform/win32.h"

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
// A cube texture never needs more on a side, and with it a file of a few
// bytes (RLE data describes any size) can cost at most 4096 x 4096 pixels.
constexpr int32_t MAX_SIDE = 4096;

enum class DibCheck { Readable, Unknown, Truncated };

}  // namespace

// Header fields are little-endian whatever the host.
static uint16_t ReadLe16(const unsigned char* bytes)
{
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

// A 32-bit little-endian header field.
static uint32_t ReadLe32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

// Shows the loader's one message box: owned by no window, captioned "Error".
static void ShowLoaderError(const char* text)
{
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

// Reads the whole file; false when it cannot be opened or read, or is empty.
static bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* file = OpenDataFile(path, "rb");
    if (!file) {
        return false;
    }
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed && !bytes->empty();
}

// The info headers from the 12-byte core header to the 124-byte fifth version.
static bool IsKnownInfoSize(uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The depths a BMP file may have.
static bool IsKnownDepth(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// True for the compressions the decoders read, each with its own depths.
static bool IsKnownCompression(uint32_t compression, uint16_t bits)
{
    switch (compression) {
    case DIB_COMPRESSION_RGB:
        return true;
    case DIB_COMPRESSION_RLE8:
        return bits == 8;
    case DIB_COMPRESSION_RLE4:
        return bits == 4;
    case DIB_COMPRESSION_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// The longest side accepted: MAX_SIDE, or the renderer's smaller limit.
static int32_t bitmapSideLimit = MAX_SIDE;

void SetBitmapSideLimit(int32_t longest)
{
    bitmapSideLimit = longest > 0 && longest < MAX_SIDE ? longest : MAX_SIDE;
}

// Classifies the file from its headers: a BMP this loader reads, one it does
// not know, or one whose uncompressed pixel rows end before the file claims.
static DibCheck CheckDibHeader(const std::vector<unsigned char>& file, DibHeader* header)
{
    const unsigned char* bytes = file.data();
    if (file.size() < FILE_HEADER_BYTES + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return DibCheck::Unknown;
    }
    header->pixelOffset = ReadLe32(bytes + 10);
    header->infoSize = ReadLe32(bytes + 14);
    if (!IsKnownInfoSize(header->infoSize) ||
        file.size() < FILE_HEADER_BYTES + header->infoSize) {
        return DibCheck::Unknown;
    }
    const unsigned char* info = bytes + FILE_HEADER_BYTES;
    if (header->infoSize == 12) {
        header->width = ReadLe16(info + 4);
        header->height = ReadLe16(info + 6);
        header->bitsPerPixel = ReadLe16(info + 10);
        header->compression = DIB_COMPRESSION_RGB;
    } else {
        header->width = int32_t(ReadLe32(info + 4));
        header->height = int32_t(ReadLe32(info + 8));
        header->bitsPerPixel = ReadLe16(info + 14);
        header->compression = ReadLe32(info + 16);
    }
    // Widen before negating: a height of INT32_MIN has no positive int32.
    int64_t rows = header->height < 0 ? -int64_t(header->height) : int64_t(header->height);
    // Checked before anything is allocated for the size the headers claim.
    int32_t longest = bitmapSideLimit;
    if (header->width <= 0 || header->width > longest || rows == 0 || rows > longest ||
        !IsKnownDepth(header->bitsPerPixel) ||
        !IsKnownCompression(header->compression, header->bitsPerPixel)) {
        return DibCheck::Unknown;
    }
    // Uncompressed rows have a fixed size, so a file too short for them is
    // known before a decoder would allocate a picture of the claimed size. RLE
    // data has no fixed size and may legitimately describe a large picture in a few bytes.
    if (header->compression == DIB_COMPRESSION_RGB ||
        header->compression == DIB_COMPRESSION_BITFIELDS) {
        uint64_t rowBytes = (uint64_t(header->width) * header->bitsPerPixel + 31) / 32 * 4;
        uint64_t pixelBytes = rowBytes * uint64_t(rows);
        if (header->pixelOffset > file.size() || file.size() - header->pixelOffset < pixelBytes) {
            return DibCheck::Truncated;
        }
    }
    return DibCheck::Readable;
}

// The one allocation of pixels, where a test can make memory run out.
unsigned char* AllocateRgbPixels(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || InjectedFailure("auxDIBImageLoadA.malloc")) {
        return nullptr;
    }
    return static_cast<unsigned char*>(malloc(size_t(width) * 3 * size_t(height)));
}

// Loads a BMP file into a newly allocated RgbImage, or shows one message box
// of its own and returns nullptr.
RgbImage* auxDIBImageLoadA(const char* path)
{
    std::vector<unsigned char> file;
    if (!path || !ReadWholeFile(path, &file) || file.size() < FILE_HEADER_BYTES) {
        char text[1024];
        snprintf(text, sizeof text, "Failed to open DIB file %s.\n", path ? path : "");
        ShowLoaderError(text);
        return nullptr;
    }
    DibHeader header;
    DibCheck check = CheckDibHeader(file, &header);
    if (check == DibCheck::Unknown) {
        ShowLoaderError("Unknown DIB file format.");
        return nullptr;
    }
    if (check == DibCheck::Truncated) {
        ShowLoaderError("Image file conversion error.");
        return nullptr;
    }
    RgbImage decoded = {0, 0, nullptr};
    DibDecode result = DecodeDibPixels(file.data(), file.size(), header, &decoded);
    if (result == DibDecode::ConversionError) {
        ShowLoaderError("Image file conversion error.");
        return nullptr;
    }
    RgbImage* image = nullptr;
    if (result == DibDecode::Decoded) {
        image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
    }
    if (!image) {
        free(result == DibDecode::Decoded ? decoded.pixels : nullptr);
        ShowLoaderError("Out of memory.");
        return nullptr;
    }
    *image = decoded;
    return image;
}
