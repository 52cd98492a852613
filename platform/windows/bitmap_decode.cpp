// The bitmap loader's pixel decoding through GDI: the checked file's own
// header, colour table and pixels are converted by the system into a 24-bit
// bottom-up DIB section, whose rows are then copied as packed RGB. The bytes
// are the ones the shared checks read, not the file opened again by name
// (LoadImageA with LR_LOADFROMFILE): that would read whatever is there by
// then, it faults on some truncated files, and Wine's leaves top-down files
// blank.
#include "platform/bitmap_decode.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
// Room for the largest info header, three bit-field masks after it and a
// full 256-entry colour table, whatever the file itself holds there.
constexpr size_t MAX_INFO_BYTES = 124 + 3 * 4 + 256 * 4;

}  // namespace

// GDI reads RLE data up to its end-of-bitmap code and trusts it to be there;
// true when the stream, walked code by code, reaches that code inside the
// bytes the file has. Without it the picture ends early: a conversion error.
static bool RleReachesEnd(const unsigned char* data, size_t size, bool rle8)
{
    size_t at = 0;
    while (at + 2 <= size) {
        unsigned char count = data[at];
        unsigned char code = data[at + 1];
        at += 2;
        if (count != 0) {
            continue;  // a run: count pixels of the one byte
        }
        if (code == 1) {
            return true;
        }
        if (code == 0) {
            continue;  // end of line
        }
        if (code == 2) {
            at += 2;  // a move right and up
            continue;
        }
        // Literal pixels, padded to an even number of bytes.
        size_t bytes = rle8 ? code : (size_t(code) + 1) / 2;
        at += bytes + (bytes & 1);
    }
    return false;
}

// The file's info header and colour table (or masks) in an aligned buffer of
// fixed size, so GDI reads nothing past it; an RLE header states how many
// bytes of data follow, as GDI reads no further than that.
static void CopyInfoHeader(const unsigned char* file, size_t size, const DibHeader& header,
                           std::vector<DWORD>* info)
{
    info->assign(MAX_INFO_BYTES / sizeof(DWORD), 0);
    size_t available = size - FILE_HEADER_BYTES;
    memcpy(info->data(), file + FILE_HEADER_BYTES,
           available < MAX_INFO_BYTES ? available : MAX_INFO_BYTES);
    if (header.compression == DIB_COMPRESSION_RLE8 || header.compression == DIB_COMPRESSION_RLE4) {
        BITMAPINFOHEADER* fields = reinterpret_cast<BITMAPINFOHEADER*>(info->data());
        fields->biSizeImage = DWORD(size - header.pixelOffset);
    }
}

// Copies the DIB section's padded BGR rows, already bottom row first, into
// the image as packed RGB; false when memory cannot be had.
static bool CopyToRgbImage(const unsigned char* bgr, int32_t width, int32_t height,
                           RgbImage* image)
{
    unsigned char* pixels = AllocateRgbPixels(width, height);
    if (!pixels) {
        return false;
    }
    size_t rowBytes = size_t(width) * 3;
    size_t pitch = (rowBytes + 3) / 4 * 4;
    for (int32_t row = 0; row < height; ++row) {
        const unsigned char* from = bgr + size_t(row) * pitch;
        unsigned char* to = pixels + size_t(row) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    return true;
}

// Decodes the checked file with SetDIBits into a 24-bit DIB section; a file
// GDI refuses, or RLE data that stops short, is a conversion error.
DibDecode DecodeDibPixels(const unsigned char* file, size_t size, const DibHeader& header,
                          RgbImage* image)
{
    const unsigned char* bits = file + header.pixelOffset;
    size_t bitsSize = header.pixelOffset < size ? size - header.pixelOffset : 0;
    bool rle = header.compression == DIB_COMPRESSION_RLE8 ||
               header.compression == DIB_COMPRESSION_RLE4;
    if (bitsSize == 0 ||
        (rle && !RleReachesEnd(bits, bitsSize, header.compression == DIB_COMPRESSION_RLE8))) {
        return DibDecode::ConversionError;
    }
    std::vector<DWORD> info;
    CopyInfoHeader(file, size, header, &info);

    int32_t rows = header.height < 0 ? -header.height : header.height;
    BITMAPINFO target = {};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = header.width;
    target.bmiHeader.biHeight = rows;  // bottom row first, as the image wants it
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 24;
    target.bmiHeader.biCompression = BI_RGB;
    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (!section || !sectionBits) {
        if (section) {
            DeleteObject(section);
        }
        return DibDecode::OutOfMemory;
    }
    int copied = SetDIBits(nullptr, section, 0, UINT(rows), bits,
                           reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    GdiFlush();
    DibDecode result = DibDecode::ConversionError;
    if (copied > 0) {
        result = CopyToRgbImage(static_cast<const unsigned char*>(sectionBits), header.width, rows,
                                image)
                     ? DibDecode::Decoded
                     : DibDecode::OutOfMemory;
    }
    DeleteObject(section);
    return result;
}
