// The bitmap table's rows, generated: one small picture encoded in every
// layout the format allows, then the damaged files, each with its verdict.
//
// The rules the damaged rows state: indices beyond the file's colour table
// and pixels an RLE stream skips read as black; RLE pixels that fall outside
// the picture are dropped; a colour count over 256 reads as the depth's
// full table; the pixels start at the header's pixel offset, past any gap
// after the colour table. RLE marked top-down, RLE that ends before its end
// code, a file that ends inside its masks, colour table or uncompressed
// rows, and bit-field masks that are not contiguous, overlap or reach past
// the depth are conversion errors; sides of 0 or over 4096 are an unknown format.
// Channels narrower than 8 bits widen by bit replication, wider ones keep
// their top 8 bits.
#include "tests/support/bitmaps/bitmap_verdicts.h"

#include <climits>
#include <cstdio>

#include "tests/support/bitmaps/bitmap_file.h"

const char* const BITMAP_CANNOT_OPEN = "Failed to open DIB file %s.\n";
const char* const BITMAP_UNKNOWN_FORMAT = "Unknown DIB file format.";
const char* const BITMAP_CONVERSION_ERROR = "Image file conversion error.";

namespace {

typedef std::vector<unsigned char> Bytes;

// 11 x 3: 1-bit rows cross a byte, and every depth's rows need padding.
constexpr int WIDTH = 11;
constexpr int HEIGHT = 3;

// The picture as indices 0 to 15, top row first: runs, alternating pairs
// and lone pixels, so that the RLE encoders below use every kind of code.
const int PICTURE[HEIGHT][WIDTH] = {
    {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5},
    {6, 7, 6, 7, 6, 7, 8, 9, 10, 11, 12},
    {13, 14, 15, 15, 15, 15, 15, 1, 2, 3, 0},
};

const uint32_t RGB = 0;
const uint32_t RLE8 = 1;
const uint32_t RLE4 = 2;
const uint32_t BITFIELDS = 3;

struct Rgb {
    unsigned char r, g, b;
};

// The colour of an 8-bit index: every channel a different mix of bits.
Rgb ColourOf(int index8)
{
    return {(unsigned char)index8, (unsigned char)(255 - index8), (unsigned char)((index8 * 97) & 255)};
}

// A picture pixel's index at a depth: the 16 indices spread over the range.
int IndexAt(int x, int y, int bits)
{
    int base = PICTURE[y][x];
    return bits == 1 ? base & 1 : bits == 4 ? base : base * 17;
}

// The depth's full colour table: entry e is the colour of e spread to 8 bits.
std::vector<Rgb> PaletteOf(int bits)
{
    std::vector<Rgb> palette;
    int entries = 1 << bits;
    for (int e = 0; e < entries; ++e) {
        palette.push_back(ColourOf(e * 255 / (entries - 1)));
    }
    return palette;
}

Bytes PaletteBytes(const std::vector<Rgb>& palette, size_t entries)
{
    Bytes bytes;
    for (size_t e = 0; e < entries && e < palette.size(); ++e) {
        bytes.insert(bytes.end(), {palette[e].r, palette[e].g, palette[e].b});
    }
    return bytes;
}

// The bits of value, `width` of them, highest first.
std::string BitsOf(uint32_t value, int width)
{
    std::string bits;
    for (int i = width - 1; i >= 0; --i) {
        bits += ((value >> i) & 1) ? '1' : '0';
    }
    return bits;
}

// The bits repeated until there are `width` of them.
uint32_t Replicated(const std::string& bits, int width)
{
    std::string out;
    while (int(out.size()) < width) {
        out += bits;
    }
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 1) | uint32_t(out[size_t(i)] == '1');
    }
    return value;
}

// A channel's mask, as where its bits start and how many there are.
struct Field {
    int low;
    int width;
};

Field FieldOf(uint32_t mask)
{
    Field field = {0, 0};
    while (mask != 0 && ((mask >> field.low) & 1) == 0) {
        ++field.low;
    }
    while (field.low + field.width < 32 && ((mask >> (field.low + field.width)) & 1) != 0) {
        ++field.width;
    }
    return field;
}

// An 8-bit channel stored in `width` bits: its top bits, or its bits
// repeated when the field is wider.
uint32_t Narrowed(unsigned char c, int width)
{
    return width <= 8 ? uint32_t(c) >> (8 - width) : Replicated(BitsOf(c, 8), width);
}

// What a stored channel reads as: its bits repeated to 8, or its top 8.
unsigned char Widened(uint32_t stored, int width)
{
    if (width == 0) {
        return 0;
    }
    if (width >= 8) {
        return (unsigned char)(stored >> (width - 8));
    }
    return (unsigned char)Replicated(BitsOf(stored, width), 8);
}

// The colour masks of a 16- or 32-bit layout (alpha read by nobody).
struct Masks {
    const char* name;
    uint32_t r, g, b, a;
};

const Masks DEFAULT_16 = {"5-5-5", 0x7C00, 0x03E0, 0x001F, 0};
const Masks DEFAULT_32 = {"8-8-8", 0xFF0000, 0x00FF00, 0x0000FF, 0};
const Masks MASKS_565 = {"5-6-5", 0xF800, 0x07E0, 0x001F, 0};
const Masks MASKS_RGBA = {"8-8-8 red low, alpha", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};

// The file's pixel value for a colour: each channel in its field, and every
// bit of the depth outside them set, so that a decoder that reads past a
// mask shows it.
uint32_t MaskedPixel(const Masks& masks, int depth, Rgb colour)
{
    const uint32_t channels[3] = {masks.r, masks.g, masks.b};
    const unsigned char values[3] = {colour.r, colour.g, colour.b};
    uint32_t all = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    uint32_t pixel = all & ~(masks.r | masks.g | masks.b);
    for (int i = 0; i < 3; ++i) {
        Field field = FieldOf(channels[i]);
        if (field.width > 0) {
            pixel |= (Narrowed(values[i], field.width) << field.low) & channels[i];
        }
    }
    return pixel;
}

// The colour a masked pixel reads as.
Rgb MaskedColour(const Masks& masks, Rgb colour)
{
    Field r = FieldOf(masks.r), g = FieldOf(masks.g), b = FieldOf(masks.b);
    return {Widened(r.width ? Narrowed(colour.r, r.width) : 0, r.width),
            Widened(g.width ? Narrowed(colour.g, g.width) : 0, g.width),
            Widened(b.width ? Narrowed(colour.b, b.width) : 0, b.width)};
}

// One of the layouts the matrix is made of.
struct Kind {
    int bits;
    uint32_t compression;
    Masks masks;  // direct colour only
};

// The colour of a picture pixel as the loader must show it, with only the
// first `colours` entries of the colour table in the file.
Rgb ShownColour(const Kind& kind, int x, int y, uint32_t colours)
{
    if (kind.bits <= 8) {
        int index = IndexAt(x, y, kind.bits);
        return uint32_t(index) < colours ? PaletteOf(kind.bits)[size_t(index)] : Rgb{0, 0, 0};
    }
    Rgb colour = ColourOf(IndexAt(x, y, 8));
    return kind.bits == 24 ? colour : MaskedColour(kind.masks, colour);
}

Bytes ExpectedPicture(const Kind& kind, uint32_t colours)
{
    Bytes rgb;
    for (int y = HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < WIDTH; ++x) {
            Rgb c = ShownColour(kind, x, y, colours);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

void PutLe(Bytes* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out->push_back((unsigned char)((value >> (8 * i)) & 0xFF));
    }
}

// One uncompressed row of the picture, padded to 4 bytes.
Bytes UncompressedRow(const Kind& kind, int y)
{
    Bytes row;
    int packed = 0;
    int packedBits = 0;
    for (int x = 0; x < WIDTH; ++x) {
        if (kind.bits <= 8) {
            packed = (packed << kind.bits) | IndexAt(x, y, kind.bits);
            packedBits += kind.bits;
            if (packedBits == 8) {
                row.push_back((unsigned char)packed);
                packed = packedBits = 0;
            }
            continue;
        }
        Rgb colour = ColourOf(IndexAt(x, y, 8));
        if (kind.bits == 24) {
            row.insert(row.end(), {colour.b, colour.g, colour.r});
        } else {
            PutLe(&row, MaskedPixel(kind.masks, kind.bits, colour), kind.bits / 8);
        }
    }
    if (packedBits > 0) {
        row.push_back((unsigned char)(packed << (8 - packedBits)));
    }
    while (row.size() % 4 != 0) {
        row.push_back(0);
    }
    return row;
}

// How many pixels from x on alternate between the two indices at x and x + 1
// (RLE4's encoded runs) or repeat the one at x (RLE8's).
int RunAt(const std::vector<int>& row, size_t x, bool rle4)
{
    size_t end = x + 1;
    while (end < row.size() && end - x < 255 &&
           row[end] == row[rle4 && (end - x) % 2 == 1 ? x + 1 : x]) {
        ++end;
    }
    if (rle4 && x + 1 < row.size() && end == x + 1) {
        end = x + 2;  // any two pixels make an RLE4 run
        while (end < row.size() && end - x < 255 && row[end] == row[x + (end - x) % 2]) {
            ++end;
        }
    }
    return int(end - x);
}

// One row in RLE: runs where pixels repeat (RLE4: alternate) long enough,
// absolute runs of 3 or more literal pixels padded to 16 bits, lone pixels
// as runs of their own; then an end of line.
Bytes RleRow(const std::vector<int>& row, bool rle4)
{
    Bytes out;
    int longRun = rle4 ? 4 : 2;
    size_t x = 0;
    while (x < row.size()) {
        int run = RunAt(row, x, rle4);
        if (run >= longRun) {
            out.insert(out.end(), {(unsigned char)run,
                                   (unsigned char)(rle4 ? (row[x] << 4) | row[x + 1] : row[x])});
            x += size_t(run);
            continue;
        }
        size_t end = x + 1;
        while (end < row.size() && RunAt(row, end, rle4) < longRun) {
            ++end;
        }
        size_t count = end - x;
        if (count < 3) {
            for (size_t i = x; i < end; ++i) {
                out.insert(out.end(), {1, (unsigned char)(rle4 ? row[i] << 4 : row[i])});
            }
        } else {
            out.insert(out.end(), {0, (unsigned char)count});
            Bytes literal;
            for (size_t i = x; i < end; ++i) {
                if (!rle4) {
                    literal.push_back((unsigned char)row[i]);
                } else if ((i - x) % 2 == 0) {
                    literal.push_back((unsigned char)(row[i] << 4));
                } else {
                    literal.back() |= (unsigned char)row[i];
                }
            }
            if (literal.size() % 2 != 0) {
                literal.push_back(0);
            }
            out.insert(out.end(), literal.begin(), literal.end());
        }
        x = end;
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// The picture's indices in RLE, bottom row first, every row ended, then the
// end of the bitmap.
Bytes RlePixels(int bits)
{
    Bytes out;
    for (int y = HEIGHT - 1; y >= 0; --y) {
        std::vector<int> row;
        for (int x = 0; x < WIDTH; ++x) {
            row.push_back(IndexAt(x, y, bits));
        }
        Bytes encoded = RleRow(row, bits == 4);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    out.insert(out.end(), {0, 1});
    return out;
}

Bytes PixelArray(const Kind& kind, bool topDown)
{
    if (kind.compression == RLE8 || kind.compression == RLE4) {
        return RlePixels(kind.bits);
    }
    Bytes pixels;
    for (int fileRow = 0; fileRow < HEIGHT; ++fileRow) {
        Bytes row = UncompressedRow(kind, topDown ? fileRow : HEIGHT - 1 - fileRow);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// The parts of the kind's file with the header size and row order given.
// Uncompressed direct colour carries decoy 5-6-5 masks in a header that has
// room for them: only bit fields read masks.
BitmapFileParts PartsOf(const Kind& kind, uint32_t infoSize, bool topDown)
{
    BitmapFileParts parts = {infoSize, WIDTH, topDown ? -HEIGHT : HEIGHT, uint16_t(kind.bits),
                             kind.compression, {0, 0, 0, 0}, 2835, {}, PixelArray(kind, topDown)};
    const Masks& masks = kind.compression == BITFIELDS ? kind.masks : MASKS_565;
    if (kind.compression == BITFIELDS || (kind.bits >= 16 && kind.bits != 24)) {
        parts.masks[0] = masks.r;
        parts.masks[1] = masks.g;
        parts.masks[2] = masks.b;
        parts.masks[3] = masks.a;
    }
    if (kind.bits <= 8) {
        parts.paletteRgb = PaletteBytes(PaletteOf(kind.bits), size_t(1) << kind.bits);
    }
    return parts;
}

std::string KindName(const Kind& kind)
{
    std::string name = std::to_string(kind.bits) + "-bit";
    switch (kind.compression) {
    case RLE8: return name + " RLE8";
    case RLE4: return name + " RLE4";
    case BITFIELDS: return name + " bit fields " + kind.masks.name;
    default: return name + (kind.bits == 16 || kind.bits == 32 ? std::string(" ") + kind.masks.name : "");
    }
}

BitmapVerdict Shown(const std::string& name, const Bytes& file, const Kind& kind,
                    uint32_t colours = 256)
{
    return {name, file, nullptr, WIDTH, HEIGHT, ExpectedPicture(kind, colours), {}};
}

BitmapVerdict Refused(const std::string& name, const Bytes& file, const char* text,
                      const std::string& cause)
{
    return {name, file, text, 0, 0, {}, cause};
}

const Kind KINDS[] = {
    {1, RGB, {}},           {4, RGB, {}},        {8, RGB, {}},        {4, RLE4, {}},
    {8, RLE8, {}},          {16, RGB, DEFAULT_16}, {16, BITFIELDS, MASKS_565},
    {24, RGB, {}},          {32, RGB, DEFAULT_32}, {32, BITFIELDS, MASKS_RGBA},
};
const uint32_t INFO_SIZES[] = {12, 40, 52, 56, 108, 124};

// Every kind with every header that can describe it, both row orders: RLE
// marked top-down is refused (the format has no such thing); the core
// header has neither compression nor a top-down form.
void AddLayouts(std::vector<BitmapVerdict>* rows)
{
    for (const Kind& kind : KINDS) {
        for (uint32_t infoSize : INFO_SIZES) {
            for (bool topDown : {false, true}) {
                if (infoSize == 12 && (kind.compression != RGB || topDown)) {
                    continue;
                }
                std::string name = KindName(kind) + ", " + std::to_string(infoSize) +
                                   "-byte header, " + (topDown ? "top-down" : "bottom-up");
                Bytes file = MakeBitmapFile(PartsOf(kind, infoSize, topDown));
                bool rle = kind.compression == RLE8 || kind.compression == RLE4;
                rows->push_back(rle && topDown ? Refused(name, file, BITMAP_CONVERSION_ERROR,
                                                         "RLE data marked top-down")
                                               : Shown(name, file, kind));
            }
        }
    }
}

// Bit fields by any contiguous masks, after a 40-byte header and inside a
// 56-byte one (with its alpha mask); the broken ones refused.
void AddMasks(std::vector<BitmapVerdict>* rows)
{
    const Masks shown16[] = {
        DEFAULT_16,
        {"2-3-1", 0x0030, 0x000E, 0x0001, 0},
        {"3-10-3", 0xE000, 0x1FF8, 0x0007, 0},
        {"4-4-4 with alpha", 0x0F00, 0x00F0, 0x000F, 0xF000},
        {"5-6-5 blue high", 0x001F, 0x07E0, 0xF800, 0},
        {"no red", 0, 0x07E0, 0x001F, 0},
    };
    const Masks shown32[] = {
        DEFAULT_32,
        {"11-11-10", 0xFFE00000, 0x001FFC00, 0x000003FF, 0},
        {"7-18-7", 0xFE000000, 0x01FFFF80, 0x0000007F, 0},
        {"10-10-10 with alpha", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
        {"1-1-1", 0x4, 0x2, 0x1, 0},
        {"32-bit red alone", 0xFFFFFFFF, 0, 0, 0},
    };
    const struct {
        int bits;
        Masks masks;
    } refused[] = {
        {16, {"not contiguous", 0xF00F, 0x07E0, 0x0000, 0}},
        {16, {"overlapping", 0xFF00, 0x0FF0, 0x000F, 0}},
        {16, {"past 16 bits", 0x1F0000, 0x07E0, 0x001F, 0}},
        {32, {"not contiguous", 0x00FF00FF, 0x0000FF00, 0, 0}},
    };
    for (uint32_t infoSize : {40u, 56u}) {
        std::string header = ", " + std::to_string(infoSize) + "-byte header";
        for (int bits : {16, 32}) {
            for (const Masks& masks : bits == 16 ? shown16 : shown32) {
                Kind kind = {bits, BITFIELDS, masks};
                rows->push_back(Shown(KindName(kind) + header,
                                      MakeBitmapFile(PartsOf(kind, infoSize, false)), kind));
            }
        }
        for (const auto& bad : refused) {
            Kind kind = {bad.bits, BITFIELDS, bad.masks};
            rows->push_back(Refused(KindName(kind) + header,
                                    MakeBitmapFile(PartsOf(kind, infoSize, false)),
                                    BITMAP_CONVERSION_ERROR,
                                    "colour masks that overlap, have gaps or reach past its depth"));
        }
    }
}

// Palettised files whose colour table has fewer entries than their indices
// reach (shown, the rest black), or claims more than there can be.
void AddColourTables(std::vector<BitmapVerdict>* rows)
{
    const struct {
        int bits;
        uint32_t compression;
        uint32_t colours;
    } short_tables[] = {{1, RGB, 1}, {4, RGB, 3}, {8, RGB, 18}, {4, RLE4, 3}, {8, RLE8, 18}};
    for (const auto& t : short_tables) {
        Kind kind = {t.bits, t.compression, {}};
        BitmapFileParts parts = PartsOf(kind, 40, false);
        parts.paletteRgb = PaletteBytes(PaletteOf(t.bits), t.colours);
        Bytes file = MakeBitmapFile(parts);
        PatchLe32(&file, BITMAP_COLOURS_USED_OFFSET, t.colours);
        rows->push_back(Shown(KindName(kind) + ", " + std::to_string(t.colours) +
                                  " colours, indices beyond them",
                              file, kind, t.colours));
    }
    // A count over the depth's reach but within 256: only the entries an
    // index can reach are read.
    Kind oneBit = {1, RGB, {}};
    Bytes claimsMore = MakeBitmapFile(PartsOf(oneBit, 40, false));
    PatchLe32(&claimsMore, BITMAP_COLOURS_USED_OFFSET, 256);
    rows->push_back(Shown("1-bit claiming 256 colours", claimsMore, oneBit));

    // More than 256 claimed: read as 256, all an 8-bit index can reach.
    Kind eightBit = {8, RGB, {}};
    for (uint32_t colours : {257u, 0xFFFFFFFFu}) {
        Bytes file = MakeBitmapFile(PartsOf(eightBit, 40, false));
        PatchLe32(&file, BITMAP_COLOURS_USED_OFFSET, colours);
        rows->push_back(Shown("8-bit claiming " + std::to_string(colours) + " colours", file,
                              eightBit));
    }
    Bytes cutTable = MakeBitmapFile(PartsOf(eightBit, 40, false));
    cutTable.resize(14 + 40 + 100 * 4);
    rows->push_back(
        Refused("8-bit cut inside its colour table", cutTable, BITMAP_CONVERSION_ERROR,
                "it ends inside its colour table"));
}

// The file with `gap` bytes between its colour table (or masks) and its
// pixels, its pixel offset and size moved past them. The gap's bytes are
// neither pixels nor codes of the picture: read as either, they show.
Bytes WithGap(Bytes file, uint32_t gap)
{
    uint32_t offset = uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 |
                      uint32_t(file[13]) << 24;
    file.insert(file.begin() + long(offset), gap, 0xA5);
    PatchLe32(&file, 2, uint32_t(file.size()));
    PatchLe32(&file, 10, offset + gap);
    return file;
}

// Pixels that do not follow the colour table directly: the header's pixel
// offset says where they start, and the gap before it is skipped. The gap
// is odd-sized, so a loader that counted from the table's end would not
// even land on a row's start; the short table ends before its depth's full
// size would.
void AddPixelGaps(std::vector<BitmapVerdict>* rows)
{
    const struct {
        Kind kind;
        uint32_t infoSize;
        uint32_t colours;  // 0: the depth's full table
    } gapped[] = {
        {{1, RGB, {}}, 12, 0},           {{8, RGB, {}}, 40, 0},     {{8, RGB, {}}, 40, 18},
        {{4, RLE4, {}}, 40, 0},          {{8, RLE8, {}}, 40, 0},    {{24, RGB, {}}, 40, 0},
        {{24, RGB, {}}, 124, 0},         {{16, BITFIELDS, MASKS_565}, 40, 0},
    };
    for (const auto& g : gapped) {
        BitmapFileParts parts = PartsOf(g.kind, g.infoSize, false);
        std::string name = KindName(g.kind) + ", " + std::to_string(g.infoSize) + "-byte header, ";
        if (g.colours != 0) {
            parts.paletteRgb = PaletteBytes(PaletteOf(g.kind.bits), g.colours);
            name += std::to_string(g.colours) + " colours, ";
        }
        Bytes file = MakeBitmapFile(parts);
        if (g.colours != 0) {
            PatchLe32(&file, BITMAP_COLOURS_USED_OFFSET, g.colours);
        }
        rows->push_back(Shown(name + "a 37-byte gap before its pixels", WithGap(file, 37), g.kind,
                              g.colours != 0 ? g.colours : 256));
    }
}

// An RLE picture with index 1 at the pixels given (row 0 at the bottom, as
// the stream runs), black elsewhere.
Bytes RlePicture(int bits, const std::vector<int>& ones)
{
    Rgb colour = PaletteOf(bits)[bits == 8 ? 17 : 1];
    Bytes rgb(size_t(WIDTH) * HEIGHT * 3, 0);
    for (int at : ones) {
        rgb[size_t(at) * 3] = colour.r;
        rgb[size_t(at) * 3 + 1] = colour.g;
        rgb[size_t(at) * 3 + 2] = colour.b;
    }
    return rgb;
}

// RLE streams that skip pixels (black there) or reach outside the picture
// (what falls outside is dropped), and streams cut short: a conversion error.
void AddRleStreams(std::vector<BitmapVerdict>* rows)
{
    for (int bits : {8, 4}) {
        Kind kind = {bits, bits == 8 ? RLE8 : RLE4, {}};
        std::string name = KindName(kind) + ", ";
        const Bytes whole = RlePixels(bits);
        BitmapFileParts parts = PartsOf(kind, 40, false);
        unsigned char one = bits == 8 ? 17 : 0x11;  // index 1 in both
        // 5 pixels, then an absolute run of 8 of index 1 (8 bytes, or 4 in
        // RLE4), a pixel past the row's end, the next row's first pixel.
        Bytes pastEnd = {5, one, 0, 8};
        pastEnd.resize(pastEnd.size() + (bits == 8 ? 8 : 4), one);
        const unsigned char rest[] = {1, one, 0, 0, 1, one, 0, 1};
        pastEnd.insert(pastEnd.end(), rest, rest + sizeof rest);
        std::vector<int> bottomRow;
        for (int x = 0; x < WIDTH; ++x) {
            bottomRow.push_back(x);
        }
        std::vector<int> bottomRowAndNext = bottomRow;
        bottomRowAndNext.push_back(WIDTH);
        const struct {
            const char* what;
            Bytes pixels;
            std::vector<int> ones;
        } shown[] = {
            // 2 pixels, a move of 3 right and 1 up, 2 pixels, end of line,
            // 1 pixel, end of bitmap.
            {"moves, early ends of line and bitmap",
             {2, one, 0, 2, 3, 1, 2, one, 0, 0, 1, one, 0, 1},
             {0, 1, WIDTH + 5, WIDTH + 6, 2 * WIDTH}},
            {"a run past the row's end", {WIDTH + 1, one, 1, one, 0, 0, 1, one, 0, 1},
             bottomRowAndNext},
            {"an absolute run past the row's end", pastEnd, bottomRowAndNext},
            {"a move past the right edge", {0, 2, WIDTH + 1, 0, 1, one, 0, 0, 1, one, 0, 1}, {WIDTH}},
            {"a move past the top", {1, one, 0, 2, 0, HEIGHT + 1, 1, one, 0, 1}, {0}},
            {"pixels past the top row", {1, one, 0, 0, 0, 0, 0, 0, 3, one, 0, 1}, {0}},
        };
        for (const auto& s : shown) {
            parts.pixels = s.pixels;
            rows->push_back({name + s.what, MakeBitmapFile(parts), nullptr, WIDTH, HEIGHT,
                             RlePicture(bits, s.ones), {}});
        }
        const char* unended = "RLE data that ends before its end-of-bitmap code";
        const struct {
            const char* what;
            Bytes pixels;
            const char* cause;
        } cut[] = {
            {"an absolute run cut by the data's end", {0, 6, one, one}, unended},
            {"a move cut by the data's end", {0, 2, 1}, unended},
            {"no end of bitmap", Bytes(whole.begin(), whole.end() - 2), unended},
            {"data ending inside the picture", Bytes(whole.begin(), whole.begin() + 6), unended},
            {"no data", {}, "is at or past the end of the file"},
        };
        for (const auto& c : cut) {
            parts.pixels = c.pixels;
            rows->push_back(Refused(name + c.what, MakeBitmapFile(parts), BITMAP_CONVERSION_ERROR,
                                    c.cause));
        }
    }
}

// A 24-bit file of one colour with the sides given (mid-grey 200).
Bytes Plain24(int32_t width, int32_t height, long pixelBytes = -1)
{
    long rows = height < 0 ? -long(height) : long(height);
    if (pixelBytes < 0) {
        pixelBytes = RowBytes24(width) * rows;
    }
    BitmapFileParts parts = {40, width, height, 24, RGB, {0, 0, 0, 0}, 0, {},
                             Bytes(size_t(pixelBytes), 200)};
    return MakeBitmapFile(parts);
}

Bytes Patched(Bytes file, size_t offset, uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i) {
        file.at(offset + size_t(i)) = (unsigned char)((value >> (8 * i)) & 0xFF);
    }
    return file;
}

// Files the headers decide: not a BMP, a header the loader does not read,
// sides out of range, pixels the file does not hold.
void AddHeaders(std::vector<BitmapVerdict>* rows)
{
    const Bytes good = Plain24(5, 3);
    Kind rle8 = {8, RLE8, {}};
    const Bytes rle = MakeBitmapFile(PartsOf(rle8, 40, false));
    Kind bitfields = {16, BITFIELDS, MASKS_565};
    Bytes masksCut = MakeBitmapFile(PartsOf(bitfields, 40, false));
    masksCut.resize(14 + 40 + 8);
    const char* sideOver = "pixels, over the longest side of 4096 that is read";
    const char* pastEnd = "is at or past the end of the file";
    const struct {
        const char* name;
        Bytes file;
        const char* text;
        std::string cause;
    } refused[] = {
        {"empty file", {}, BITMAP_CANNOT_OPEN, "0 bytes, shorter than the 14-byte file header"},
        {"shorter than the file header", Bytes(good.begin(), good.begin() + 10), BITMAP_CANNOT_OPEN,
         "10 bytes, shorter than the 14-byte file header"},
        {"no BM signature", Patched(good, 0, 'B' | ('A' << 8), 2), BITMAP_UNKNOWN_FORMAT,
         "it does not start with \"BM\""},
        {"cut inside the info header", Bytes(good.begin(), good.begin() + 30), BITMAP_UNKNOWN_FORMAT,
         "it ends inside its 40-byte info header"},
        {"64-byte info header", Patched(good, 14, 64), BITMAP_UNKNOWN_FORMAT,
         "an unknown info header size of 64 bytes"},
        {"info header size 0", Patched(good, 14, 0), BITMAP_UNKNOWN_FORMAT,
         "an unknown info header size of 0 bytes"},
        {"bit fields cut before the masks", masksCut, BITMAP_CONVERSION_ERROR,
         "it ends inside its colour masks"},
        {"zero width", Patched(good, 18, 0), BITMAP_UNKNOWN_FORMAT, "a width of 0 and a height of 3"},
        {"negative width", Patched(good, 18, uint32_t(-5)), BITMAP_UNKNOWN_FORMAT,
         "a width of -5 and a height of 3"},
        {"zero height", Patched(good, 22, 0), BITMAP_UNKNOWN_FORMAT, "a width of 5 and a height of 0"},
        {"width over 4096", Patched(good, 18, 4097), BITMAP_UNKNOWN_FORMAT,
         std::string("a side of 4097 ") + sideOver},
        {"height over 4096", Patched(good, 22, 4097), BITMAP_UNKNOWN_FORMAT,
         std::string("a side of 4097 ") + sideOver},
        {"height under -4096", Patched(good, 22, uint32_t(-4097)), BITMAP_UNKNOWN_FORMAT,
         std::string("a side of 4097 ") + sideOver},
        {"most negative height", Patched(good, 22, uint32_t(INT32_MIN)), BITMAP_UNKNOWN_FORMAT,
         std::string("a side of 2147483648 ") + sideOver},
        {"16384 x 16384 claimed, no pixels", Plain24(16384, 16384, 64), BITMAP_UNKNOWN_FORMAT,
         std::string("a side of 16384 ") + sideOver},
        {"RLE8 claiming 16384 x 16384", Patched(Patched(rle, 18, 16384), 22, 16384),
         BITMAP_UNKNOWN_FORMAT, std::string("a side of 16384 ") + sideOver},
        {"2 bits per pixel", Patched(good, 28, 2, 2), BITMAP_UNKNOWN_FORMAT,
         "an unknown depth of 2 bits per pixel"},
        {"0 bits per pixel", Patched(good, 28, 0, 2), BITMAP_UNKNOWN_FORMAT,
         "an unknown depth of 0 bits per pixel"},
        {"JPEG compression", Patched(good, 30, 4), BITMAP_UNKNOWN_FORMAT,
         "an unknown compression code 4 (at 24 bits per pixel)"},
        {"RLE8 at 24 bits", Patched(good, 30, 1), BITMAP_UNKNOWN_FORMAT,
         "compression code 1, which does not go with 24 bits per pixel"},
        {"bit fields at 24 bits", Patched(good, 30, 3), BITMAP_UNKNOWN_FORMAT,
         "compression code 3, which does not go with 24 bits per pixel"},
        {"24-bit rows one byte short", Bytes(good.begin(), good.end() - 1), BITMAP_CONVERSION_ERROR,
         "its pixel data ends early: 47 of the 48 bytes its rows need"},
        {"pixel offset past the end", Patched(good, 10, 1u << 30), BITMAP_CONVERSION_ERROR,
         std::string("its pixel data offset of 1073741824 bytes ") + pastEnd},
        {"4096 x 4096 claimed, no pixels", Plain24(4096, 4096, 0), BITMAP_CONVERSION_ERROR, pastEnd},
    };
    for (const auto& r : refused) {
        rows->push_back(Refused(r.name, r.file, r.text, r.cause));
    }
    for (int bits : {1, 4, 16}) {
        Kind kind = {bits, RGB, DEFAULT_16};
        Bytes file = MakeBitmapFile(PartsOf(kind, 40, true));
        file.pop_back();
        rows->push_back(Refused(KindName(kind) + " top-down, rows one byte short", file,
                                BITMAP_CONVERSION_ERROR, "its pixel data ends early"));
    }
    // The largest sides accepted, either way round.
    for (bool wide : {true, false}) {
        int32_t width = wide ? 4096 : 1;
        int32_t height = wide ? 1 : 4096;
        rows->push_back({wide ? "4096 x 1" : "1 x 4096", Plain24(width, height), nullptr, width,
                         height, Bytes(size_t(width) * size_t(height) * 3, 200), {}});
    }
}

}  // namespace

std::vector<BitmapVerdict> MakeBitmapVerdicts()
{
    std::vector<BitmapVerdict> rows;
    AddLayouts(&rows);
    AddMasks(&rows);
    AddColourTables(&rows);
    AddPixelGaps(&rows);
    AddRleStreams(&rows);
    AddHeaders(&rows);
    return rows;
}

std::string ExpectedBoxText(const BitmapVerdict& row, const std::string& path)
{
    if (!row.boxText) {
        return std::string();
    }
    if (row.boxText != BITMAP_CANNOT_OPEN) {
        return row.boxText;
    }
    return "Failed to open DIB file " + path + ".\n";
}
