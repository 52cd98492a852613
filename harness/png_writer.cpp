// A small PNG writer: 8-bit RGB, one IDAT compressed with zlib, no filtering.
#include "harness/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

// Appends a big-endian 32-bit value.
static void PutBigEndian(std::vector<unsigned char>* out, uLong value)
{
    out->push_back(static_cast<unsigned char>(value >> 24));
    out->push_back(static_cast<unsigned char>(value >> 16));
    out->push_back(static_cast<unsigned char>(value >> 8));
    out->push_back(static_cast<unsigned char>(value));
}

// Appends one chunk: length, type, data, and the CRC over type and data.
static void PutChunk(std::vector<unsigned char>* out, const char* type,
                     const std::vector<unsigned char>& data)
{
    PutBigEndian(out, uLong(data.size()));
    size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0L, out->data() + typeAt, uInt(out->size() - typeAt));
    PutBigEndian(out, crc);
}

// Rows with filter type None, deflated in one go: small code, files fine for screenshots.
bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height)
{
    if (!rgb || width <= 0 || height <= 0) {
        return false;
    }
    size_t rowBytes = size_t(width) * 3;
    std::vector<unsigned char> raw;
    raw.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rgb + rowBytes * size_t(y), rgb + rowBytes * size_t(y + 1));
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<unsigned char> header;
    PutBigEndian(&header, uLong(width));
    PutBigEndian(&header, uLong(height));
    header.push_back(8);  // bits per channel
    header.push_back(2);  // colour type RGB
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // no interlace

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> file(signature, signature + 8);
    PutChunk(&file, "IHDR", header);
    PutChunk(&file, "IDAT", packed);
    PutChunk(&file, "IEND", {});

    FILE* out = fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    return fclose(out) == 0 && written;
}
