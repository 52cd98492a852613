// The tests' one BMP writer.
#include "tests/support/bitmaps/bitmap_file.h"

#include <cstddef>

// Little-endian, as every BMP field is.
static void Put16(std::vector<unsigned char>* out, uint32_t value)
{
    out->push_back((unsigned char)(value & 0xFF));
    out->push_back((unsigned char)((value >> 8) & 0xFF));
}

// Two 16-bit halves, low first.
static void Put32(std::vector<unsigned char>* out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The info header, then the masks a 40-byte header with bit fields needs,
// then the palette; the file header in front points past all of them.
std::vector<unsigned char> MakeBitmapFile(const BitmapFileParts& parts)
{
    std::vector<unsigned char> info;
    Put32(&info, parts.infoSize);
    if (parts.infoSize == 12) {
        Put16(&info, uint32_t(parts.width) & 0xFFFF);
        Put16(&info, uint32_t(parts.height) & 0xFFFF);
        Put16(&info, 1);
        Put16(&info, parts.bits);
    } else if (parts.infoSize >= 40) {
        Put32(&info, uint32_t(parts.width));
        Put32(&info, uint32_t(parts.height));
        Put16(&info, 1);
        Put16(&info, parts.bits);
        Put32(&info, parts.compression);
        Put32(&info, 0);  // image size: may be 0 for uncompressed
        Put32(&info, uint32_t(parts.pixelsPerMetre));
        Put32(&info, uint32_t(parts.pixelsPerMetre));
        Put32(&info, 0);  // colours used: all of the depth's
        Put32(&info, 0);
        int inHeader = parts.infoSize >= 56 ? 4 : parts.infoSize >= 52 ? 3 : 0;
        for (int i = 0; i < inHeader; ++i) {
            Put32(&info, parts.masks[i]);
        }
        if (parts.infoSize >= 108) {
            Put32(&info, 0x73524742);  // colour space 'sRGB'
        }
    }
    info.resize(parts.infoSize, 0);
    if (parts.compression == 3 && parts.infoSize == 40) {
        for (int i = 0; i < 3; ++i) {
            Put32(&info, parts.masks[i]);
        }
    }
    for (size_t at = 0; at + 2 < parts.paletteRgb.size(); at += 3) {
        info.insert(info.end(),
                    {parts.paletteRgb[at + 2], parts.paletteRgb[at + 1], parts.paletteRgb[at]});
        if (parts.infoSize != 12) {
            info.push_back(0);
        }
    }

    std::vector<unsigned char> file = {'B', 'M'};
    uint32_t offset = 14 + uint32_t(info.size());
    Put32(&file, offset + uint32_t(parts.pixels.size()));
    Put32(&file, 0);
    Put32(&file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), parts.pixels.begin(), parts.pixels.end());
    return file;
}

// Any field, including one that makes the file unreadable.
void PatchLe32(std::vector<unsigned char>* file, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        file->at(offset + i) = (unsigned char)((value >> (8 * i)) & 0xFF);
    }
}

// Rows are padded to whole 32-bit words.
long RowBytes24(int width)
{
    return (long(width < 0 ? -width : width) * 24 + 31) / 32 * 4;
}

// Bottom row first, each pixel blue, green, red, each row padded with zeros.
std::vector<unsigned char> BottomUpRows24(int width, int height,
                                          const std::vector<unsigned char>& rgbTopFirst)
{
    std::vector<unsigned char> pixels;
    for (int y = height - 1; y >= 0; --y) {
        size_t rowStart = pixels.size();
        for (int x = 0; x < width; ++x) {
            const unsigned char* rgb = &rgbTopFirst[(size_t(y) * size_t(width) + size_t(x)) * 3];
            pixels.insert(pixels.end(), {rgb[2], rgb[1], rgb[0]});
        }
        pixels.resize(rowStart + size_t(RowBytes24(width)), 0);
    }
    return pixels;
}

// The commonest file: no compression, no palette.
std::vector<unsigned char> MakeBitmapFile24(int width, int height,
                                            const std::vector<unsigned char>& rgbTopFirst)
{
    BitmapFileParts parts = {40, width, height, 24, 0, {0, 0, 0, 0}, 0, {},
                             BottomUpRows24(width, height, rgbTopFirst)};
    return MakeBitmapFile(parts);
}
