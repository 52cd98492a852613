// The DIB (Windows BMP) loader, all but the pixel decoding: reads the
// headers and colour table, checks them before anything is allocated for the
// size they claim, reads no more pixel data than they call for, hands it to
// DecodeDibPixels and shows the box for each way loading can fail.
#include "platform/dib_loader.h"

#include <cstdio>
#include <cstdlib>

#include "platform/bitmap_decode.h"
#include "platform/data_file.h"
#include "platform/seams.h"
#include "platform/win32.h"

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
// The start of a file holds all the headers can ask for before the pixel
// data: the largest info header, three masks after a 40-byte one, and a full
// colour table.
constexpr size_t MAX_HEADER_BYTES = FILE_HEADER_BYTES + 124 + 3 * 4 + DIB_MAX_COLOURS * 4;
// A cube texture never needs more on a side, and with it a file of a few
// bytes (RLE data describes any size) can cost at most 4096 x 4096 pixels.
constexpr int32_t MAX_SIDE = 4096;

enum class DibCheck { Readable, Unknown, Truncated, NoMemory };

// The opened file and the first bytes read from it.
struct DibFile {
    FILE* stream;
    unsigned char start[MAX_HEADER_BYTES];
    size_t startBytes;
};

}  // namespace

// The longest side accepted: MAX_SIDE, or the renderer's smaller limit.
static int32_t bitmapSideLimit = MAX_SIDE;

void SetBitmapSideLimit(int32_t longest)
{
    bitmapSideLimit = longest > 0 && longest < MAX_SIDE ? longest : MAX_SIDE;
}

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

// Positions the stream at offset from its start; 64-bit, since a pixel
// offset may lie past 2 GiB.
static bool SeekTo(FILE* stream, uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(stream, int64_t(offset), SEEK_SET) == 0;
#else
    return fseeko(stream, off_t(offset), SEEK_SET) == 0;
#endif
}

// The stream's length in bytes, or 0 when it cannot be told.
static uint64_t StreamLength(FILE* stream)
{
#ifdef _WIN32
    int64_t length = _fseeki64(stream, 0, SEEK_END) == 0 ? _ftelli64(stream) : -1;
#else
    int64_t length = fseeko(stream, 0, SEEK_END) == 0 ? int64_t(ftello(stream)) : -1;
#endif
    return length > 0 ? uint64_t(length) : 0;
}

// Shows the loader's one message box: owned by no window, captioned "Error".
static void ShowLoaderError(const char* text)
{
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

// Opens the file and reads its first bytes; false when it cannot be opened
// or read, or holds less than a file header.
static bool OpenDibFile(const char* path, DibFile* file)
{
    file->stream = path ? OpenDataFile(path, "rb") : nullptr;
    if (!file->stream) {
        return false;
    }
    file->startBytes = fread(file->start, 1, sizeof file->start, file->stream);
    if (ferror(file->stream) || file->startBytes < FILE_HEADER_BYTES) {
        fclose(file->stream);
        file->stream = nullptr;
        return false;
    }
    return true;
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

// True for the compressions the decoding reads, each with its own depths.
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

// Reads the sides, depth and compression of the info header at info.
static void ReadInfoFields(const unsigned char* info, DibHeader* header)
{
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
}

// Reads the colour table after the info header into the header's palette,
// black past the file's own entries; false when the file ends inside it.
static bool ReadColourTable(const DibFile& file, DibHeader* header)
{
    const unsigned char* info = file.start + FILE_HEADER_BYTES;
    uint32_t depthColours = 1u << header->bitsPerPixel;
    uint32_t claimed = header->infoSize == 12 ? 0 : ReadLe32(info + 32);
    // 0 means all of the depth's; entries no index can reach are not read,
    // however many the header claims.
    uint32_t count = claimed == 0 || claimed > depthColours ? depthColours : claimed;
    size_t entryBytes = header->infoSize == 12 ? 3 : 4;
    size_t tableStart = FILE_HEADER_BYTES + header->infoSize;
    if (file.startBytes < tableStart + count * entryBytes) {
        return false;
    }
    for (uint32_t i = 0; i < DIB_MAX_COLOURS; ++i) {
        const unsigned char* entry = file.start + tableStart + i * entryBytes;
        bool present = i < count;
        header->palette[i][0] = present ? entry[2] : 0;
        header->palette[i][1] = present ? entry[1] : 0;
        header->palette[i][2] = present ? entry[0] : 0;
    }
    header->colourCount = count;
    return true;
}

// Reads the colour masks of a 16- or 32-bit file: with bit fields those of
// the header (or, after a 40-byte one, the 12 bytes that follow it), else
// the depth's defaults. False when the file ends before the masks.
static bool ReadMasks(const DibFile& file, DibHeader* header)
{
    static const uint32_t DEFAULT_16[3] = {0x7C00, 0x03E0, 0x001F};
    static const uint32_t DEFAULT_32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const uint32_t* defaults = header->bitsPerPixel == 16 ? DEFAULT_16 : DEFAULT_32;
    size_t masksAt = FILE_HEADER_BYTES + 40;
    bool own = header->compression == DIB_COMPRESSION_BITFIELDS;
    if (own && file.startBytes < masksAt + 12) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        header->masks[i] = own ? ReadLe32(file.start + masksAt + 4 * i) : defaults[i];
    }
    return true;
}

// Classifies the file from its headers: a BMP this loader reads, one it
// does not know, or one that ends inside its masks or colour table; fills
// in header for the first.
static DibCheck CheckDibHeader(const DibFile& file, DibHeader* header)
{
    const unsigned char* bytes = file.start;
    if (file.startBytes < FILE_HEADER_BYTES + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return DibCheck::Unknown;
    }
    header->pixelOffset = ReadLe32(bytes + 10);
    header->infoSize = ReadLe32(bytes + 14);
    if (!IsKnownInfoSize(header->infoSize) ||
        file.startBytes < FILE_HEADER_BYTES + header->infoSize) {
        return DibCheck::Unknown;
    }
    ReadInfoFields(bytes + FILE_HEADER_BYTES, header);
    // Widen before negating: a height of INT32_MIN has no positive int32.
    int64_t rows = header->height < 0 ? -int64_t(header->height) : int64_t(header->height);
    // Checked before anything is allocated for the size the headers claim.
    int32_t longest = bitmapSideLimit;
    if (header->width <= 0 || header->width > longest || rows == 0 || rows > longest ||
        !IsKnownDepth(header->bitsPerPixel) ||
        !IsKnownCompression(header->compression, header->bitsPerPixel)) {
        return DibCheck::Unknown;
    }
    header->colourCount = 0;
    bool palettised = header->bitsPerPixel <= 8;
    if (palettised ? !ReadColourTable(file, header)
                   : header->bitsPerPixel != 24 && !ReadMasks(file, header)) {
        return DibCheck::Truncated;
    }
    return DibCheck::Readable;
}

// Reads the pixel data the header calls for into a new buffer (malloc):
// for uncompressed rows all of them, Truncated when the file holds fewer;
// for RLE up to the longest stream the picture can need.
static DibCheck ReadPixelData(const DibFile& file, const DibHeader& header,
                              unsigned char** data, size_t* size)
{
    uint64_t length = StreamLength(file.stream);
    uint64_t available = length > header.pixelOffset ? length - header.pixelOffset : 0;
    uint64_t needed = DibPixelBytesNeeded(header);
    bool rle = IsRleCompressed(header);
    // Uncompressed rows have a fixed size, so a file too short for them is
    // known before a picture of the claimed size is allocated.
    if (!rle && available < needed) {
        return DibCheck::Truncated;
    }
    size_t wanted = size_t(available < needed ? available : needed);
    *data = static_cast<unsigned char*>(malloc(wanted > 0 ? wanted : 1));
    if (!*data) {
        return DibCheck::NoMemory;
    }
    *size = wanted > 0 && SeekTo(file.stream, header.pixelOffset)
                ? fread(*data, 1, wanted, file.stream)
                : 0;
    if (!rle && *size < needed) {
        free(*data);
        *data = nullptr;
        return DibCheck::Truncated;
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

// Reads and decodes an opened file whose headers passed the checks; the
// text of the box to show, or nullptr with image filled in.
static const char* DecodeDibFile(const DibFile& file, const DibHeader& header, RgbImage* image)
{
    unsigned char* data = nullptr;
    size_t size = 0;
    DibCheck read = ReadPixelData(file, header, &data, &size);
    if (read != DibCheck::Readable) {
        return read == DibCheck::Truncated ? "Image file conversion error." : "Out of memory.";
    }
    DibDecode result = DecodeDibPixels(header, data, size, image);
    free(data);
    if (result == DibDecode::ConversionError) {
        return "Image file conversion error.";
    }
    return result == DibDecode::Decoded ? nullptr : "Out of memory.";
}

// Loads a BMP file into a newly allocated RgbImage, or shows one message box
// of its own and returns nullptr.
RgbImage* auxDIBImageLoadA(const char* path)
{
    DibFile file;
    DibHeader header;
    if (!OpenDibFile(path, &file)) {
        char text[1024];
        snprintf(text, sizeof text, "Failed to open DIB file %s.\n", path ? path : "");
        ShowLoaderError(text);
        return nullptr;
    }
    RgbImage decoded = {0, 0, nullptr};
    DibCheck check = CheckDibHeader(file, &header);
    const char* failure = check == DibCheck::Readable ? DecodeDibFile(file, header, &decoded)
                          : check == DibCheck::Truncated ? "Image file conversion error."
                                                         : "Unknown DIB file format.";
    fclose(file.stream);
    RgbImage* image = nullptr;
    if (!failure) {
        image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
        failure = image ? nullptr : "Out of memory.";
    }
    if (failure) {
        free(decoded.pixels);
        ShowLoaderError(failure);
        return nullptr;
    }
    *image = decoded;
    return image;
}
