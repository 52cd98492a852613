// The bitmap loader's pixel decoding, one for every platform: a checked
// header with its colour table, and the pixel data, in; packed RGB rows,
// bottom row first, out. One pass over the data, one loop per layout.
#include "files/dib_decode.h"

#include <cstring>

namespace {

// One colour channel of a 16- or 32-bit pixel: (pixel & mask) >> shift
// leaves the channel's top bits (at most 8), which widen gives as 8 bits.
struct Channel {
    uint32_t mask;
    int shift;
    unsigned char widen[256];
};

// The three channels of a masked layout.
struct MaskedLayout {
    Channel channel[3];
};

}  // namespace

// Rows of pixel data are padded to whole 32-bit words.
static uint64_t StoredRowBytes(const DibHeader& header)
{
    return (uint64_t(header.width) * header.bitsPerPixel + 31) / 32 * 4;
}

static int32_t RowCount(const DibHeader& header)
{
    return header.height < 0 ? -header.height : header.height;
}

bool IsRleCompressed(const DibHeader& header)
{
    return header.compression == DIB_COMPRESSION_RLE8 ||
           header.compression == DIB_COMPRESSION_RLE4;
}

uint64_t DibPixelBytesNeeded(const DibHeader& header)
{
    uint64_t rows = uint64_t(RowCount(header));
    if (IsRleCompressed(header)) {
        return 4 * uint64_t(header.width) * rows + 4 * rows + 2;
    }
    return StoredRowBytes(header) * rows;
}

// Fills widen for a channel of `bits` bits (0 to 8) by bit replication:
// the value's bits repeated until there are 8, so the largest value gives
// 255, 0 gives 0, and 5- or 6-bit values widen as GDI widens them.
static void FillWidenTable(int bits, unsigned char widen[256])
{
    memset(widen, 0, 256);
    for (uint32_t value = 0; bits > 0 && value < (1u << bits); ++value) {
        uint32_t wide = 0;
        int filled = 0;
        while (filled < 8) {
            wide = (wide << bits) | value;
            filled += bits;
        }
        widen[value] = (unsigned char)(wide >> (filled - 8));
    }
}

// Sets up a channel for mask; false for a mask whose bits are not one
// contiguous run or that reaches past the depth. A zero mask reads as 0.
static bool SetUpChannel(uint32_t mask, int depth, Channel* channel)
{
    if (depth < 32 && (mask >> depth) != 0) {
        return false;
    }
    int low = 0;
    int width = 0;
    if (mask != 0) {
        while (((mask >> low) & 1) == 0) {
            ++low;
        }
        uint32_t run = mask >> low;
        if ((run & (run + 1)) != 0) {
            return false;
        }
        while (width < 32 - low && ((run >> width) & 1) != 0) {
            ++width;
        }
    }
    int kept = width < 8 ? width : 8;
    channel->mask = mask;
    channel->shift = low + width - kept;
    FillWidenTable(kept, channel->widen);
    return true;
}

// The three channels of the header's masks; false when one is unusable or
// two share a bit.
static bool SetUpMaskedLayout(const DibHeader& header, MaskedLayout* layout)
{
    const uint32_t* m = header.masks;
    if ((m[0] & m[1]) != 0 || (m[0] & m[2]) != 0 || (m[1] & m[2]) != 0) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!SetUpChannel(m[i], header.bitsPerPixel, &layout->channel[i])) {
            return false;
        }
    }
    return true;
}

// Palettised rows: 1, 4 or 8 bits an index, the first pixel in the high bits.
static void ExpandIndexedRow(const DibHeader& header, const unsigned char* from,
                             unsigned char* to)
{
    if (header.bitsPerPixel == 8) {
        for (int32_t x = 0; x < header.width; ++x) {
            memcpy(to + 3 * x, header.palette[from[x]], 3);
        }
        return;
    }
    if (header.bitsPerPixel == 4) {
        for (int32_t x = 0; x < header.width; ++x) {
            unsigned index = (from[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
            memcpy(to + 3 * x, header.palette[index], 3);
        }
        return;
    }
    for (int32_t x = 0; x < header.width; ++x) {
        unsigned index = (from[x >> 3] >> (7 - (x & 7))) & 1;
        memcpy(to + 3 * x, header.palette[index], 3);
    }
}

// 24-bit rows: blue, green, red.
static void ExpandBgrRow(int32_t width, const unsigned char* from, unsigned char* to)
{
    for (int32_t x = 0; x < width; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
    }
}

// One pixel's three channels through their masks.
static inline void PutMaskedPixel(const MaskedLayout& layout, uint32_t pixel, unsigned char* to)
{
    const Channel* c = layout.channel;
    to[0] = c[0].widen[(pixel & c[0].mask) >> c[0].shift];
    to[1] = c[1].widen[(pixel & c[1].mask) >> c[1].shift];
    to[2] = c[2].widen[(pixel & c[2].mask) >> c[2].shift];
}

// 16- and 32-bit rows of little-endian pixels.
static void ExpandMaskedRow(const MaskedLayout& layout, int depth, int32_t width,
                            const unsigned char* from, unsigned char* to)
{
    if (depth == 16) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = uint32_t(from[2 * x]) | (uint32_t(from[2 * x + 1]) << 8);
            PutMaskedPixel(layout, pixel, to + 3 * x);
        }
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        const unsigned char* p = from + 4 * x;
        uint32_t pixel = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                         (uint32_t(p[3]) << 24);
        PutMaskedPixel(layout, pixel, to + 3 * x);
    }
}

// Uncompressed pixel data, bottom-up or top-down, into out.
static void DecodeUncompressed(const DibHeader& header, const MaskedLayout& layout,
                               const unsigned char* pixels, unsigned char* out)
{
    int32_t rows = RowCount(header);
    size_t storedRow = size_t(StoredRowBytes(header));
    size_t outRow = size_t(header.width) * 3;
    for (int32_t row = 0; row < rows; ++row) {
        const unsigned char* from = pixels + size_t(row) * storedRow;
        int32_t outIndex = header.height < 0 ? rows - 1 - row : row;
        unsigned char* to = out + size_t(outIndex) * outRow;
        switch (header.bitsPerPixel) {
        case 24:
            ExpandBgrRow(header.width, from, to);
            break;
        case 16:
        case 32:
            ExpandMaskedRow(layout, header.bitsPerPixel, header.width, from, to);
            break;
        default:
            ExpandIndexedRow(header, from, to);
            break;
        }
    }
}

// count pixels of an RLE run at to: the one colour in RLE8, in RLE4 the
// byte's two indices by turns, the high one first.
static void FillRlePixels(const DibHeader& header, bool rle4, unsigned code, unsigned count,
                          unsigned char* to)
{
    const unsigned char* first = header.palette[rle4 ? code >> 4 : code];
    const unsigned char* second = header.palette[rle4 ? code & 15 : code];
    for (unsigned i = 0; i < count; ++i) {
        memcpy(to + 3 * i, (i & 1) ? second : first, 3);
    }
}

// count literal indices of an RLE absolute run at to.
static void CopyRleLiterals(const DibHeader& header, bool rle4, const unsigned char* from,
                            unsigned count, unsigned char* to)
{
    for (unsigned i = 0; i < count; ++i) {
        unsigned index = rle4 ? (from[i / 2] >> ((i & 1) ? 0 : 4)) & 15 : from[i];
        memcpy(to + 3 * i, header.palette[index], 3);
    }
}

// RLE8 or RLE4 data into out (already black), the first row at the bottom
// as the image wants it. What lands outside the picture (a run past the
// row's end, pixels after a move past an edge) is dropped; the stream must
// reach its end-of-bitmap code within size.
static bool DecodeRle(const DibHeader& header, const unsigned char* data, size_t size,
                           unsigned char* out)
{
    bool rle4 = header.compression == DIB_COMPRESSION_RLE4;
    int64_t width = header.width;
    int64_t rows = header.height;
    int64_t x = 0;
    int64_t y = 0;
    size_t at = 0;
    while (size - at >= 2) {
        unsigned count = data[at];
        unsigned code = data[at + 1];
        at += 2;
        if (count != 0 || code >= 3) {
            // A run of count pixels of one byte, or code literal indices.
            unsigned pixels = count != 0 ? count : code;
            size_t literalBytes = count != 0 ? 0 : (rle4 ? (code + 1) / 2 : code);
            if (size - at < literalBytes) {
                break;
            }
            int64_t inside = y < rows && x < width ? width - x : 0;
            unsigned kept = unsigned(inside < pixels ? inside : pixels);
            unsigned char* to = kept > 0 ? out + size_t(y * width + x) * 3 : nullptr;
            if (count != 0 && kept > 0) {
                FillRlePixels(header, rle4, code, kept, to);
            } else if (count == 0) {
                if (kept > 0) {
                    CopyRleLiterals(header, rle4, data + at, kept, to);
                }
                // Literal runs are padded to a 16-bit boundary.
                at += literalBytes + (literalBytes & 1);
                at = at < size ? at : size;
            }
            x += pixels;
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return true;
        } else {
            if (size - at < 2) {
                break;
            }
            x += data[at];
            y += data[at + 1];
            at += 2;
        }
    }
    return false;
}

// Why the pixel data cannot decode, or nullptr with layout set up for a
// masked depth: what CheckDibPixels tells and DecodeDibPixels uses.
static const char* SetUpDecoding(const DibHeader& header, size_t size, MaskedLayout* layout)
{
    bool masked = header.bitsPerPixel == 16 || header.bitsPerPixel == 32;
    if (header.width <= 0 || RowCount(header) <= 0) {
        return "a picture with no pixels";
    }
    if (masked && !SetUpMaskedLayout(header, layout)) {
        return "colour masks that overlap, have gaps or reach past its depth";
    }
    // RLE rows always run bottom-up: the format has no top-down RLE.
    if (IsRleCompressed(header) && header.height < 0) {
        return "RLE data marked top-down (a negative height)";
    }
    if (!IsRleCompressed(header) && size < DibPixelBytesNeeded(header)) {
        return "pixel data shorter than its rows";
    }
    return nullptr;
}

const char* CheckDibPixels(const DibHeader& header, size_t size)
{
    MaskedLayout layout;
    return SetUpDecoding(header, size, &layout);
}

const char* DecodeDibPixels(const DibHeader& header, const unsigned char* pixels, size_t size,
                            unsigned char* out)
{
    MaskedLayout layout = {};
    const char* refused = SetUpDecoding(header, size, &layout);
    if (refused) {
        return refused;
    }
    if (IsRleCompressed(header)) {
        memset(out, 0, size_t(header.width) * 3 * size_t(RowCount(header)));
        return DecodeRle(header, pixels, size, out) ? nullptr
                                                    : "RLE data that ends before its end-of-bitmap code";
    }
    DecodeUncompressed(header, layout, pixels, out);
    return nullptr;
}
