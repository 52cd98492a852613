// The DIB (Windows BMP) loader, all but the pixel decoding: reads the
// headers and colour table, checks them before anything is allocated for the
// size they claim, reads no more pixel data than they call for, and hands it
// to DecodeDibPixels. Every way it can fail has its box text and its cause.
#include "files/dib_loader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/data_file.h"
#include "files/dib_decode.h"
#include "seams/faults.h"

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
// The start of a file holds all the headers can ask for before the pixel
// data: the largest info header, three masks after a 40-byte one, and a full
// colour table.
constexpr size_t MAX_HEADER_BYTES = FILE_HEADER_BYTES + 124 + 3 * 4 + DIB_MAX_COLOURS * 4;
// A cube texture never needs more on a side, and with it a file of a few
// bytes (RLE data describes any size) can cost at most 4096 x 4096 pixels.
constexpr int32_t MAX_SIDE = 4096;

// The box texts, one for each kind of failure.
constexpr char UNKNOWN_FORMAT[] = "Unknown DIB file format.";
constexpr char CONVERSION_ERROR[] = "Image file conversion error.";
constexpr char OUT_OF_MEMORY[] = "Out of memory.";

// A BMP file's bytes: an open stream, or a block already in memory; its
// first bytes copied out for the header checks either way.
struct DibSource {
    FILE* stream;
    const unsigned char* bytes;
    uint64_t length;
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

// Fills in failure with the box text and the cause, formatted; false, for
// the caller to return.
static bool Fail(DibFailure* failure, const char* boxText, const char* cause, ...)
{
    snprintf(failure->boxText, sizeof failure->boxText, "%s", boxText);
    va_list arguments;
    va_start(arguments, cause);
    vsnprintf(failure->cause, sizeof failure->cause, cause, arguments);
    va_end(arguments);
    return false;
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

// Opens the file and reads its first bytes; false when it cannot be opened
// or read, or holds less than a file header.
static bool OpenDibFile(const char* path, DibSource* source, DibFailure* failure)
{
    snprintf(failure->boxText, sizeof failure->boxText, "Failed to open DIB file %s.\n",
             path ? path : "");
    source->bytes = nullptr;
    errno = 0;
    source->stream = path ? OpenDataFile(path, "rb") : nullptr;
    if (!source->stream) {
        if (errno != 0) {
            snprintf(failure->cause, sizeof failure->cause, "cannot be opened (%s)", strerror(errno));
        } else {
            snprintf(failure->cause, sizeof failure->cause, "is not a regular file");
        }
        return false;
    }
    source->startBytes = fread(source->start, 1, sizeof source->start, source->stream);
    bool unreadable = ferror(source->stream) != 0;
    if (unreadable || source->startBytes < FILE_HEADER_BYTES) {
        if (unreadable) {
            snprintf(failure->cause, sizeof failure->cause, "cannot be read");
        } else {
            snprintf(failure->cause, sizeof failure->cause,
                     "%zu bytes, shorter than the 14-byte file header", source->startBytes);
        }
        fclose(source->stream);
        source->stream = nullptr;
        return false;
    }
    source->length = StreamLength(source->stream);
    return true;
}

// A block in memory as a source; false, as for a file, when it is shorter
// than a file header.
static bool OpenDibBytes(const char* name, const unsigned char* bytes, size_t size,
                         DibSource* source, DibFailure* failure)
{
    source->stream = nullptr;
    source->bytes = bytes;
    source->length = size;
    source->startBytes = size < sizeof source->start ? size : sizeof source->start;
    if (source->startBytes > 0) {
        memcpy(source->start, bytes, source->startBytes);
    }
    if (!bytes || size < FILE_HEADER_BYTES) {
        char boxText[sizeof failure->boxText];
        snprintf(boxText, sizeof boxText, "Failed to open DIB file %s.\n", name ? name : "");
        return Fail(failure, boxText, "%zu bytes, shorter than the 14-byte file header", size);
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
static bool ReadColourTable(const DibSource& file, DibHeader* header)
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
static bool ReadMasks(const DibSource& file, DibHeader* header)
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

// The sides, depth and compression against what the loader reads; false
// with the cause when one is out of bounds or unknown.
static bool CheckPictureFields(const DibHeader& header, DibFailure* failure)
{
    // Widen before negating: a height of INT32_MIN has no positive int32.
    int64_t rows = header.height < 0 ? -int64_t(header.height) : int64_t(header.height);
    // Checked before anything is allocated for the size the headers claim.
    int32_t longest = bitmapSideLimit;
    if (header.width <= 0 || rows == 0) {
        return Fail(failure, UNKNOWN_FORMAT, "a width of %d and a height of %d", header.width,
                    header.height);
    }
    if (header.width > longest || rows > longest) {
        return Fail(failure, UNKNOWN_FORMAT,
                    "a side of %lld pixels, over the longest side of %d that is read",
                    (long long)(header.width > rows ? header.width : rows), longest);
    }
    if (!IsKnownDepth(header.bitsPerPixel)) {
        return Fail(failure, UNKNOWN_FORMAT, "an unknown depth of %u bits per pixel",
                    unsigned(header.bitsPerPixel));
    }
    if (!IsKnownCompression(header.compression, header.bitsPerPixel)) {
        return Fail(failure, UNKNOWN_FORMAT,
                    header.compression > DIB_COMPRESSION_BITFIELDS
                        ? "an unknown compression code %u (at %u bits per pixel)"
                        : "compression code %u, which does not go with %u bits per pixel",
                    unsigned(header.compression), unsigned(header.bitsPerPixel));
    }
    return true;
}

// Reads and checks the file's headers into header; false with the box text
// and the cause of the first check that fails.
static bool CheckDibHeader(const DibSource& file, DibHeader* header, DibFailure* failure)
{
    const unsigned char* bytes = file.start;
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        return Fail(failure, UNKNOWN_FORMAT, "it does not start with \"BM\", as a BMP file does");
    }
    if (file.startBytes < FILE_HEADER_BYTES + 4) {
        return Fail(failure, UNKNOWN_FORMAT, "it ends inside its info header (%zu bytes)",
                    file.startBytes);
    }
    header->pixelOffset = ReadLe32(bytes + 10);
    header->infoSize = ReadLe32(bytes + 14);
    if (!IsKnownInfoSize(header->infoSize)) {
        return Fail(failure, UNKNOWN_FORMAT, "an unknown info header size of %u bytes",
                    header->infoSize);
    }
    if (file.startBytes < FILE_HEADER_BYTES + header->infoSize) {
        return Fail(failure, UNKNOWN_FORMAT, "it ends inside its %u-byte info header",
                    header->infoSize);
    }
    ReadInfoFields(bytes + FILE_HEADER_BYTES, header);
    if (!CheckPictureFields(*header, failure)) {
        return false;
    }
    header->colourCount = 0;
    if (header->bitsPerPixel <= 8 && !ReadColourTable(file, header)) {
        return Fail(failure, CONVERSION_ERROR, "it ends inside its colour table");
    }
    if ((header->bitsPerPixel == 16 || header->bitsPerPixel == 32) && !ReadMasks(file, header)) {
        return Fail(failure, CONVERSION_ERROR, "it ends inside its colour masks");
    }
    return true;
}

// The pixel data the header calls for: for uncompressed rows all of them,
// false when the file holds fewer; for RLE up to the longest stream the
// picture can need. From memory it is a pointer into the block; from a
// stream a new buffer (malloc) in *owned.
static bool ReadPixelData(const DibSource& file, const DibHeader& header,
                          const unsigned char** data, size_t* size, unsigned char** owned,
                          DibFailure* failure)
{
    *owned = nullptr;
    uint64_t available = file.length > header.pixelOffset ? file.length - header.pixelOffset : 0;
    uint64_t needed = DibPixelBytesNeeded(header);
    if (available == 0) {
        return Fail(failure, CONVERSION_ERROR,
                    "its pixel data offset of %u bytes is at or past the end of the file (%llu bytes)",
                    header.pixelOffset, (unsigned long long)file.length);
    }
    // Uncompressed rows have a fixed size, so a file too short for them is
    // known before a picture of the claimed size is allocated.
    bool rle = IsRleCompressed(header);
    if (!rle && available < needed) {
        return Fail(failure, CONVERSION_ERROR,
                    "its pixel data ends early: %llu of the %llu bytes its rows need",
                    (unsigned long long)available, (unsigned long long)needed);
    }
    size_t wanted = size_t(available < needed ? available : needed);
    if (file.bytes) {
        *data = file.bytes + header.pixelOffset;
        *size = wanted;
        return true;
    }
    *owned = static_cast<unsigned char*>(malloc(wanted));
    if (!*owned) {
        return Fail(failure, OUT_OF_MEMORY, "no memory for %zu bytes of pixel data", wanted);
    }
    *data = *owned;
    *size = SeekTo(file.stream, header.pixelOffset) ? fread(*owned, 1, wanted, file.stream) : 0;
    if (!rle && *size < needed) {
        return Fail(failure, CONVERSION_ERROR, "its pixel data cannot be read to its end");
    }
    return true;
}

// The one allocation of pixels, where a test can make memory run out.
static unsigned char* AllocateRgbPixels(int32_t width, int32_t height)
{
    if (InjectedFailure("auxDIBImageLoadA.malloc")) {
        return nullptr;
    }
    return static_cast<unsigned char*>(malloc(size_t(width) * 3 * size_t(height)));
}

// Decodes a source whose headers passed the checks into image; false with
// the box text and the cause.
static bool DecodeDibSource(const DibSource& file, const DibHeader& header, RgbImage* image,
                            DibFailure* failure)
{
    const unsigned char* data = nullptr;
    unsigned char* owned = nullptr;
    size_t size = 0;
    bool decoded = ReadPixelData(file, header, &data, &size, &owned, failure);
    const char* refused = decoded ? CheckDibPixels(header, size) : nullptr;
    int32_t rows = header.height < 0 ? -header.height : header.height;
    unsigned char* pixels = decoded && !refused ? AllocateRgbPixels(header.width, rows) : nullptr;
    if (decoded && !refused && !pixels) {
        decoded = Fail(failure, OUT_OF_MEMORY, "no memory for a picture of %d by %d pixels",
                       header.width, rows);
    }
    refused = pixels ? DecodeDibPixels(header, data, size, pixels) : refused;
    free(owned);
    if (refused) {
        decoded = Fail(failure, CONVERSION_ERROR, "%s", refused);
    }
    if (!decoded) {
        free(pixels);
        return false;
    }
    *image = {header.width, rows, pixels};
    return true;
}

// Checks and decodes an opened source into a new image record, closing its
// stream; nullptr with failure filled in.
static RgbImage* LoadDibSource(DibSource* source, DibFailure* failure)
{
    DibHeader header;
    RgbImage decoded = {0, 0, nullptr};
    bool loaded = CheckDibHeader(*source, &header, failure) &&
                  DecodeDibSource(*source, header, &decoded, failure);
    if (source->stream) {
        fclose(source->stream);
        source->stream = nullptr;
    }
    RgbImage* image = loaded ? static_cast<RgbImage*>(malloc(sizeof(RgbImage))) : nullptr;
    if (loaded && !image) {
        loaded = Fail(failure, OUT_OF_MEMORY, "no memory for the image record");
    }
    if (!loaded) {
        free(decoded.pixels);
        return nullptr;
    }
    *image = decoded;
    return image;
}

RgbImage* LoadDibFile(const char* path, DibFailure* failure)
{
    DibSource source;
    return OpenDibFile(path, &source, failure) ? LoadDibSource(&source, failure) : nullptr;
}

RgbImage* LoadDibBytes(const char* name, const unsigned char* bytes, size_t size,
                       DibFailure* failure)
{
    DibSource source;
    return OpenDibBytes(name, bytes, size, &source, failure) ? LoadDibSource(&source, failure)
                                                             : nullptr;
}
