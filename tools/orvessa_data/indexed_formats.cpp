// GIF through giflib; PCX, TGA and IFF by our own readers, each a header
// checked before anything is allocated, then the picture's rows unpacked
// from a bounded reader that turns running out into "file is truncated".
// BMP indices through the program's own pixel decoding (files/dib_decode),
// so that they are the loader's pixels by construction.
#include "tools/orvessa_data/indexed_formats.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "files/dib_decode.h"

namespace {

// The file's bytes and how far they are read.
struct ByteReader {
    const unsigned char* bytes;
    size_t size;
    size_t at;
};

// A run-length stream being unpacked: the bytes a run still repeats carry
// over into the next row, as some writers let runs cross rows.
struct RunState {
    size_t left;
    unsigned char value[4];
};

// giflib's input: the file in memory, and whether it ran out.
struct GifSource {
    const unsigned char* bytes;
    size_t size;
    size_t at;
    bool ranOut;
};

// What an IFF file's chunks give.
struct IffPicture {
    bool pbm;  // chunky PBM, else planar ILBM
    const unsigned char* header;  // BMHD, 20 bytes
    const unsigned char* colours;  // CMAP
    size_t colourCount;
    uint32_t viewMode;  // CAMG
    const unsigned char* body;
    size_t bodySize;
};

}  // namespace

static uint16_t Le16(const unsigned char* bytes)
{
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

static uint32_t Le32(const unsigned char* bytes)
{
    return uint32_t(Le16(bytes)) | (uint32_t(Le16(bytes + 2)) << 16);
}

static uint16_t Be16(const unsigned char* bytes)
{
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

static uint32_t Be32(const unsigned char* bytes)
{
    return (uint32_t(Be16(bytes)) << 16) | Be16(bytes + 2);
}

// A 5-bit channel as 8 bits, its bits repeated, as the bitmap loader widens them.
static unsigned char Widen5(unsigned value)
{
    return static_cast<unsigned char>((value << 3) | (value >> 2));
}

// count colours of three bytes each into the map from entry first on.
static void CopyColours(const unsigned char* rgb, size_t count, size_t first, unsigned char* palette)
{
    memcpy(palette + 3 * first, rgb, 3 * count);
}

// ---- GIF ----

static const unsigned char GIF87[6] = {'G', 'I', 'F', '8', '7', 'a'};
static const unsigned char GIF89[6] = {'G', 'I', 'F', '8', '9', 'a'};

bool StartsLikeGif(const unsigned char* bytes, size_t size)
{
    size_t compared = size < 6 ? size : 6;
    return memcmp(bytes, GIF87, compared) == 0 || memcmp(bytes, GIF89, compared) == 0;
}

// Hands giflib the next bytes; fewer than asked at the end of the file.
static int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    GifSource* source = static_cast<GifSource*>(gif->UserData);
    size_t wanted = length > 0 ? size_t(length) : 0;
    size_t given = source->size - source->at < wanted ? source->size - source->at : wanted;
    memcpy(out, source->bytes + source->at, given);
    source->at += given;
    source->ranOut = source->ranOut || given < wanted;
    return int(given);
}

// giflib's error code as the user's sentence.
static std::string GifProblem(const GifSource& source, int error)
{
    if (source.ranOut || error == D_GIF_ERR_EOF_TOO_SOON) {
        return "file is truncated";
    }
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) {
        return "out of memory";
    }
    const char* text = GifErrorString(error);
    return std::string("GIF file is damaged (") + (text ? text : "unknown error") + ")";
}

// Reads records up to the first picture's descriptor; the last graphic
// control block before it says which index is transparent (-1 for none).
static bool ReadToFirstFrame(GifFileType* gif, int* transparent)
{
    *transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            return false;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            return DGifGetImageDesc(gif) != GIF_ERROR;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            gif->Error = D_GIF_ERR_NO_IMAG_DSCR;
            return false;
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
            return false;
        }
        // A block's first byte is its length; a control block's fourth
        // data byte is the transparent index, used when its flag is set.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            *transparent = (block[1] & 1) ? block[4] : -1;
        }
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                return false;
            }
        }
    }
}

// The first frame's rows onto the canvas at its place, in the file's order:
// an interlaced frame's four passes (every 8th row from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1) back in picture order.
static bool ReadGifFrame(GifFileType* gif, int canvasWidth, unsigned char* canvas)
{
    const GifImageDesc& frame = gif->Image;
    static const int START[4] = {0, 4, 2, 1};
    static const int STEP[4] = {8, 8, 4, 2};
    int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int step = frame.Interlace ? STEP[pass] : 1;
        for (int y = frame.Interlace ? START[pass] : 0; y < frame.Height; y += step) {
            unsigned char* row = canvas + (size_t(frame.Top) + y) * canvasWidth + frame.Left;
            if (DGifGetLine(gif, row, frame.Width) == GIF_ERROR) {
                return false;
            }
        }
    }
    return true;
}

// The first frame of a GIF on its logical screen, the screen's background
// index around it (the canvas grows to hold a frame reaching past the
// screen), in the frame's own colour table or else the global one; the
// transparent index's colour laid on black, as a PNG's tRNS is.
static bool DecodeGifFile(GifFileType* gif, const GifSource& source, DecodedImage* image, std::string* problem)
{
    if (!CheckImageSize(gif->SWidth, gif->SHeight, problem)) {
        return false;
    }
    int transparent = -1;
    if (!ReadToFirstFrame(gif, &transparent)) {
        *problem = gif->Error == D_GIF_ERR_NO_IMAG_DSCR && !source.ranOut
                       ? "GIF file is damaged: it holds no picture"
                       : GifProblem(source, gif->Error);
        return false;
    }
    const GifImageDesc& frame = gif->Image;
    unsigned long long width = frame.Left + (unsigned long long)(frame.Width);
    unsigned long long height = frame.Top + (unsigned long long)(frame.Height);
    width = width > (unsigned long long)(gif->SWidth) ? width : gif->SWidth;
    height = height > (unsigned long long)(gif->SHeight) ? height : gif->SHeight;
    if (!CheckImageSize(width, height, problem)) {
        return false;
    }
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount > 256) {
        *problem = "GIF file is damaged: its picture has no colour table";
        return false;
    }
    if (width == 0 || height == 0) {
        *problem = "GIF file is damaged: a picture of no pixels";
        return false;
    }
    image->width = int(width);
    image->height = int(height);
    image->indexed = true;
    image->pixels.assign(size_t(width) * height, static_cast<unsigned char>(gif->SBackGroundColor));
    if (!ReadGifFrame(gif, int(width), image->pixels.data())) {
        *problem = GifProblem(source, gif->Error);
        return false;
    }
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& colour = map->Colors[i];
        unsigned alpha = i == transparent ? 0 : 255;
        image->palette[3 * i] = OnBlack(colour.Red, alpha);
        image->palette[3 * i + 1] = OnBlack(colour.Green, alpha);
        image->palette[3 * i + 2] = OnBlack(colour.Blue, alpha);
    }
    return true;
}

bool DecodeGif(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    GifSource source = {bytes, size, 0, false};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (!gif) {
        *problem = GifProblem(source, error);
        return false;
    }
    bool decoded = DecodeGifFile(gif, source, image, problem);
    DGifCloseFile(gif, &error);
    return decoded;
}

// ---- run-length streams (PCX, TGA, IFF) ----

// Repeats a byte run's value into out, as much of the run as fits in room
// bytes (the rest carries into the next row); how many bytes it filled.
static size_t RepeatRun(RunState* run, unsigned char* out, size_t room)
{
    size_t taken = run->left < room ? run->left : room;
    memset(out, run->value[0], taken);
    run->left -= taken;
    return taken;
}

// Fills count bytes of out from a PCX stream: a byte of the two top bits set
// repeats the next byte (its low six bits times); any other is itself.
static bool UnpackPcxRow(ByteReader* in, RunState* run, unsigned char* out, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        if (run->left > 0) {
            filled += RepeatRun(run, out + filled, count - filled);
            continue;
        }
        if (in->at >= in->size) {
            return false;
        }
        unsigned char code = in->bytes[in->at++];
        if ((code & 0xC0) != 0xC0) {
            out[filled++] = code;
            continue;
        }
        if (in->at >= in->size) {
            return false;
        }
        run->left = code & 0x3F;
        run->value[0] = in->bytes[in->at++];
    }
    return true;
}

// Fills count bytes of out from an IFF ByteRun1 stream: n from 0 to 127
// copies the next n + 1 bytes, -1 to -127 repeats the next byte 1 - n
// times, -128 does nothing. Either kind of run may cross into the next row
// (*literal and run carry what is left of it).
static bool UnpackByteRunRow(ByteReader* in, RunState* run, size_t* literal, unsigned char* out, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        if (*literal > 0) {
            size_t taken = *literal < count - filled ? *literal : count - filled;
            if (in->size - in->at < taken) {
                return false;
            }
            memcpy(out + filled, in->bytes + in->at, taken);
            in->at += taken;
            filled += taken;
            *literal -= taken;
            continue;
        }
        if (run->left > 0) {
            filled += RepeatRun(run, out + filled, count - filled);
            continue;
        }
        if (in->at >= in->size) {
            return false;
        }
        int n = static_cast<signed char>(in->bytes[in->at++]);
        if (n >= 0) {
            *literal = size_t(n) + 1;
        } else if (n != -128) {
            if (in->at >= in->size) {
                return false;
            }
            run->left = size_t(1 - n);
            run->value[0] = in->bytes[in->at++];
        }
    }
    return true;
}

// Copies count bytes as stored, false when the file holds fewer.
static bool CopyStoredRow(ByteReader* in, unsigned char* out, size_t count)
{
    if (in->size - in->at < count) {
        return false;
    }
    memcpy(out, in->bytes + in->at, count);
    in->at += count;
    return true;
}

// ---- PCX ----

static const size_t PCX_HEADER_BYTES = 128;
// The 256-colour palette at the end of an 8-bit file: the byte 12, then
// 256 RGB colours.
static const size_t PCX_PALETTE_BYTES = 1 + 768;

bool StartsLikePcx(const unsigned char* bytes, size_t size)
{
    unsigned version = size > 1 ? bytes[1] : 5;
    bool knownVersion = version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
    return size > 0 && bytes[0] == 0x0A && knownVersion && (size < 3 || bytes[2] == 1);
}

// The 16 colours of the header, for pictures of up to 4 bits. A one-bit
// picture whose two colours are the same (many writers leave them zero)
// is black on white, as the PC shows it.
static void CopyPcxHeaderColours(const unsigned char* header, int depth, unsigned char* palette)
{
    CopyColours(header + 16, size_t(1) << depth, 0, palette);
    if (depth == 1 && memcmp(palette, palette + 3, 3) == 0) {
        memset(palette, 0, 3);
        memset(palette + 3, 255, 3);
    }
}

// One unpacked PCX row into the picture's row: planes of bytesPerLine
// bytes each; pixels of 8 bits (one plane: indices, three: red, green and
// blue), of 4 bits packed, or of 1 bit a plane, plane 0 the lowest bit.
static void PlacePcxRow(const unsigned char* stored, int bits, int planes, size_t bytesPerLine, int width,
                        unsigned char* out)
{
    for (int x = 0; x < width; ++x) {
        if (bits == 8 && planes == 3) {
            for (int c = 0; c < 3; ++c) {
                out[3 * x + c] = stored[c * bytesPerLine + x];
            }
        } else if (bits == 8) {
            out[x] = stored[x];
        } else if (bits == 4) {
            out[x] = (stored[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        } else {
            unsigned index = 0;
            for (int plane = 0; plane < planes; ++plane) {
                index |= ((stored[plane * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << plane;
            }
            out[x] = static_cast<unsigned char>(index);
        }
    }
}

// The layouts read: 1 bit in 1 to 4 planes, 4 bits in one, 8 bits in one
// (the palette at the end) or three (RGB). False with the sentence for others.
static bool CheckPcxLayout(int bits, int planes, std::string* problem)
{
    if ((bits == 1 && planes >= 1 && planes <= 4) || (bits == 4 && planes == 1) ||
        (bits == 8 && (planes == 1 || planes == 3))) {
        return true;
    }
    *problem = UnsupportedPicture("a PCX of " + std::to_string(bits) + "-bit pixels in " + std::to_string(planes) +
                                  (planes == 1 ? " plane" : " planes"));
    return false;
}

bool DecodePcx(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    if (size < PCX_HEADER_BYTES) {
        *problem = "file is truncated";
        return false;
    }
    int bits = bytes[3], planes = bytes[65];
    unsigned xMin = Le16(bytes + 4), yMin = Le16(bytes + 6), xMax = Le16(bytes + 8), yMax = Le16(bytes + 10);
    size_t bytesPerLine = Le16(bytes + 66);
    if (xMax < xMin || yMax < yMin) {
        *problem = "PCX file is damaged: its picture ends before it starts";
        return false;
    }
    unsigned width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (!CheckImageSize(width, height, problem) || !CheckPcxLayout(bits, planes, problem)) {
        return false;
    }
    if (bytesPerLine * 8 < size_t(width) * bits) {
        *problem = "PCX file is damaged: its rows of " + std::to_string(bytesPerLine) + " bytes are too short for " +
                   std::to_string(width) + " pixels";
        return false;
    }
    bool rgb = bits == 8 && planes == 3, endPalette = bits == 8 && planes == 1;
    if (endPalette && (size < PCX_HEADER_BYTES + PCX_PALETTE_BYTES || bytes[size - PCX_PALETTE_BYTES] != 12)) {
        *problem = "PCX file is damaged: its 256-colour palette is missing from its end";
        return false;
    }
    image->width = int(width);
    image->height = int(height);
    image->indexed = !rgb;
    size_t outRow = size_t(width) * (rgb ? 3 : 1);
    image->pixels.resize(outRow * height);
    std::vector<unsigned char> stored(bytesPerLine * planes);
    ByteReader in = {bytes, endPalette ? size - PCX_PALETTE_BYTES : size, PCX_HEADER_BYTES};
    RunState run = {0, {0}};
    for (unsigned y = 0; y < height; ++y) {
        if (!UnpackPcxRow(&in, &run, stored.data(), stored.size())) {
            *problem = "file is truncated";
            return false;
        }
        PlacePcxRow(stored.data(), bits, planes, bytesPerLine, int(width), &image->pixels[y * outRow]);
    }
    if (endPalette) {
        CopyColours(bytes + size - 768, 256, 0, image->palette);
    } else if (!rgb) {
        CopyPcxHeaderColours(bytes, bits * planes, image->palette);
    }
    return true;
}

// ---- TGA ----

static const size_t TGA_HEADER_BYTES = 18;

namespace {

// A TGA header's fields.
struct TgaHeader {
    size_t idLength;
    int mapType, imageType;
    unsigned mapFirst, mapLength, entryBits;
    unsigned width, height, depth, descriptor;
};

}  // namespace

static TgaHeader ReadTgaHeader(const unsigned char* bytes)
{
    return {bytes[0], bytes[1], bytes[2], Le16(bytes + 3), Le16(bytes + 5), bytes[7], Le16(bytes + 12),
            Le16(bytes + 14), bytes[16], bytes[17]};
}

static bool IsTgaEntrySize(unsigned bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool LooksLikeTga(const unsigned char* bytes, size_t size)
{
    if (size < TGA_HEADER_BYTES) {
        return false;
    }
    TgaHeader h = ReadTgaHeader(bytes);
    // The two top descriptor bits were for interleaving, which no writer
    // of the formats read here sets.
    if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0) {
        return false;
    }
    bool mapped = h.mapType == 1 && (h.imageType == 1 || h.imageType == 9) && IsTgaEntrySize(h.entryBits) &&
                  h.mapLength > 0 && (h.depth == 8 || h.depth == 16);
    bool truecolour = (h.imageType == 2 || h.imageType == 10) &&
                      (h.mapType == 0 || (h.mapType == 1 && IsTgaEntrySize(h.entryBits))) &&
                      IsTgaEntrySize(h.depth);
    return mapped || truecolour;
}

// One stored colour (a map entry or a truecolour pixel) as RGB: 15 and 16
// bits are 5-5-5 (the top bit not read), 24 and 32 bits blue, green, red,
// with 32 bits' alpha laid on black when the header says it has 8 alpha bits.
static void TgaColour(const unsigned char* stored, unsigned bits, bool alpha, unsigned char* rgb)
{
    if (bits <= 16) {
        unsigned value = Le16(stored);
        rgb[0] = Widen5((value >> 10) & 31);
        rgb[1] = Widen5((value >> 5) & 31);
        rgb[2] = Widen5(value & 31);
        return;
    }
    unsigned opacity = bits == 32 && alpha ? stored[3] : 255;
    for (int c = 0; c < 3; ++c) {
        rgb[c] = OnBlack(stored[2 - c], opacity);
    }
}

// count pixels of pixelBytes each from a TGA stream: RLE packets (a byte
// whose top bit set repeats the next pixel, else copies the pixels that
// follow; its low seven bits plus one say how many), or stored as they are.
static bool UnpackTgaRow(ByteReader* in, bool rle, size_t pixelBytes, RunState* run, size_t* literal,
                         unsigned char* out, size_t count)
{
    if (!rle) {
        return CopyStoredRow(in, out, count * pixelBytes);
    }
    for (size_t filled = 0; filled < count;) {
        if (*literal > 0) {
            if (!CopyStoredRow(in, out + filled * pixelBytes, pixelBytes)) {
                return false;
            }
            --*literal;
            ++filled;
        } else if (run->left > 0) {
            memcpy(out + filled * pixelBytes, run->value, pixelBytes);
            --run->left;
            ++filled;
        } else if (in->at >= in->size) {
            return false;
        } else {
            unsigned char packet = in->bytes[in->at++];
            size_t pixels = size_t(packet & 127) + 1;
            if ((packet & 128) == 0) {
                *literal = pixels;
            } else if (!CopyStoredRow(in, run->value, pixelBytes)) {
                return false;
            } else {
                run->left = pixels;
            }
        }
    }
    return true;
}

// The colour map at entry mapFirst on, in the picture's palette; false with
// the sentence when it reaches past the 256 entries an 8-bit index can name.
static bool ReadTgaMap(const TgaHeader& h, const unsigned char* map, bool alpha, DecodedImage* image,
                       std::string* problem)
{
    if (h.mapFirst + h.mapLength > 256) {
        *problem = "TGA file is damaged: its colour map of " + std::to_string(h.mapLength) +
                   " entries from entry " + std::to_string(h.mapFirst) + " goes past the 256 of 8-bit indices";
        return false;
    }
    size_t entryBytes = (h.entryBits + 7) / 8;
    for (unsigned i = 0; i < h.mapLength; ++i) {
        TgaColour(map + i * entryBytes, h.entryBits, alpha, &image->palette[3 * (h.mapFirst + i)]);
    }
    return true;
}

// A stored row into the picture's row: indices as they are, colours as RGB;
// reversed for a picture stored right to left.
static void PlaceTgaRow(const TgaHeader& h, const unsigned char* stored, bool alpha, bool rightToLeft,
                        unsigned char* out)
{
    size_t pixelBytes = (h.depth + 7) / 8;
    for (unsigned x = 0; x < h.width; ++x) {
        unsigned from = rightToLeft ? h.width - 1 - x : x;
        if (h.imageType == 1 || h.imageType == 9) {
            out[x] = stored[from];
        } else {
            TgaColour(stored + from * pixelBytes, h.depth, alpha, out + 3 * x);
        }
    }
}

bool DecodeTga(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    TgaHeader h = ReadTgaHeader(bytes);
    bool mapped = h.imageType == 1 || h.imageType == 9;
    if (mapped && h.depth != 8) {
        *problem = UnsupportedPicture("a TGA of " + std::to_string(h.depth) + "-bit colour-map indices");
        return false;
    }
    size_t mapBytes = h.mapType == 1 ? size_t(h.mapLength) * ((h.entryBits + 7) / 8) : 0;
    size_t pixelsAt = TGA_HEADER_BYTES + h.idLength + mapBytes;
    if (!CheckImageSize(h.width, h.height, problem)) {
        return false;
    }
    if (size < pixelsAt) {
        *problem = "file is truncated";
        return false;
    }
    bool alpha = (h.descriptor & 15) == 8;
    if (mapped && !ReadTgaMap(h, bytes + TGA_HEADER_BYTES + h.idLength, alpha, image, problem)) {
        return false;
    }
    image->width = int(h.width);
    image->height = int(h.height);
    image->indexed = mapped;
    size_t pixelBytes = (h.depth + 7) / 8, outRow = size_t(h.width) * (mapped ? 1 : 3);
    image->pixels.resize(outRow * h.height);
    std::vector<unsigned char> stored(size_t(h.width) * pixelBytes);
    ByteReader in = {bytes, size, pixelsAt};
    RunState run = {0, {0}};
    size_t literal = 0;
    bool topFirst = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    for (unsigned row = 0; row < h.height; ++row) {
        if (!UnpackTgaRow(&in, h.imageType >= 9, pixelBytes, &run, &literal, stored.data(), h.width)) {
            *problem = "file is truncated";
            return false;
        }
        unsigned y = topFirst ? row : h.height - 1 - row;
        PlaceTgaRow(h, stored.data(), alpha, rightToLeft, &image->pixels[y * outRow]);
    }
    return true;
}

// ---- IFF: ILBM and PBM ----

static const size_t IFF_BMHD_BYTES = 20;
// CAMG's view modes that change what the indices mean.
static const uint32_t AMIGA_HAM = 0x800;
static const uint32_t AMIGA_EXTRA_HALFBRITE = 0x80;

bool StartsLikeIff(const unsigned char* bytes, size_t size)
{
    size_t compared = size < 4 ? size : 4;
    return memcmp(bytes, "FORM", compared) == 0;
}

// Walks the FORM's chunks (each an id, a big-endian length, the data and a
// pad byte to an even length) for the header, colours, view mode and body.
static bool ReadIffChunks(const unsigned char* bytes, size_t size, IffPicture* picture, std::string* problem)
{
    size_t end = 8 + size_t(Be32(bytes + 4));
    end = end < size ? end : size;
    for (size_t at = 12; at + 8 <= end;) {
        const unsigned char* chunk = bytes + at;
        size_t length = Be32(chunk + 4);
        if (length > size - at - 8) {
            *problem = "file is truncated";
            return false;
        }
        const unsigned char* data = chunk + 8;
        if (memcmp(chunk, "BMHD", 4) == 0 && length >= IFF_BMHD_BYTES) {
            picture->header = data;
        } else if (memcmp(chunk, "CMAP", 4) == 0) {
            picture->colours = data;
            picture->colourCount = length / 3;
        } else if (memcmp(chunk, "CAMG", 4) == 0 && length >= 4) {
            picture->viewMode = Be32(data);
        } else if (memcmp(chunk, "BODY", 4) == 0) {
            picture->body = data;
            picture->bodySize = length;
        }
        at += 8 + length + (length & 1);
    }
    if (!picture->header || !picture->body) {
        *problem = std::string("LBM file is damaged: it has no ") +
                   (!picture->header ? "bitmap header (BMHD)" : "picture data (BODY)");
        return false;
    }
    return true;
}

// What an IFF picture's header and view mode ask for, against what is read:
// 1 to 8 planes (PBM: 8), no compression or ByteRun1, a colour map of at
// most 256; HAM is refused, extra half-brite takes a map of 64.
static bool CheckIffPicture(const IffPicture& picture, std::string* problem)
{
    const unsigned char* h = picture.header;
    unsigned width = Be16(h), height = Be16(h + 2), planes = h[8], compression = h[10];
    if (width == 0 || height == 0) {
        *problem = "LBM file is damaged: a picture of no pixels";
        return false;
    }
    if (!CheckImageSize(width, height, problem)) {
        return false;
    }
    if ((picture.viewMode & AMIGA_HAM) != 0) {
        *problem = UnsupportedPicture("a HAM (hold-and-modify) LBM picture");
    } else if (planes == 0 || planes > 8 || (picture.pbm && planes != 8)) {
        *problem = UnsupportedPicture("an LBM picture of " + std::to_string(planes) + " bit planes");
    } else if (compression > 1) {
        *problem = UnsupportedPicture("an LBM picture of compression " + std::to_string(compression));
    } else if (!picture.colours) {
        *problem = "LBM file is damaged: it has no colour map (CMAP)";
    } else if (picture.colourCount > 256) {
        *problem = "LBM file is damaged: its colour map holds " + std::to_string(picture.colourCount) +
                   " colours, more than 256";
    } else {
        return true;
    }
    return false;
}

// The colour map, and for extra half-brite the 32 colours at half their
// brightness after the first 32.
static void CopyIffColours(const IffPicture& picture, unsigned char* palette)
{
    CopyColours(picture.colours, picture.colourCount, 0, palette);
    if ((picture.viewMode & AMIGA_EXTRA_HALFBRITE) != 0 && picture.header[8] == 6) {
        for (int i = 0; i < 3 * 32; ++i) {
            palette[3 * 32 + i] = palette[i] >> 1;
        }
    }
}

// One row of an ILBM's planes (each padded to 16 bits; a mask plane after
// them, skipped) gathered into indices, plane 0 the lowest bit.
static void GatherPlane(const unsigned char* plane, unsigned number, unsigned width, unsigned char* out)
{
    for (unsigned x = 0; x < width; ++x) {
        out[x] |= static_cast<unsigned char>(((plane[x >> 3] >> (7 - (x & 7))) & 1u) << number);
    }
}

bool DecodeIff(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    if (size < 12) {
        *problem = "file is truncated";
        return false;
    }
    IffPicture picture = {memcmp(bytes + 8, "PBM ", 4) == 0, nullptr, nullptr, 0, 0, nullptr, 0};
    if (!picture.pbm && memcmp(bytes + 8, "ILBM", 4) != 0) {
        *problem = UnsupportedPicture("an IFF file of type \"" + std::string(reinterpret_cast<const char*>(bytes + 8), 4) + "\"");
        return false;
    }
    if (!ReadIffChunks(bytes, size, &picture, problem) || !CheckIffPicture(picture, problem)) {
        return false;
    }
    const unsigned char* h = picture.header;
    unsigned width = Be16(h), height = Be16(h + 2), planes = h[8];
    bool masked = h[9] == 1, compressed = h[10] == 1;
    size_t planeBytes = picture.pbm ? width + (width & 1) : (width + 15) / 16 * 2;
    unsigned storedPlanes = picture.pbm ? 1 : planes + (masked ? 1 : 0);
    image->width = int(width);
    image->height = int(height);
    image->indexed = true;
    image->pixels.assign(size_t(width) * height, 0);
    std::vector<unsigned char> stored(planeBytes);
    ByteReader in = {picture.body, picture.bodySize, 0};
    RunState run = {0, {0}};
    size_t literal = 0;
    for (unsigned y = 0; y < height; ++y) {
        unsigned char* out = &image->pixels[size_t(y) * width];
        for (unsigned plane = 0; plane < storedPlanes; ++plane) {
            bool unpacked = compressed ? UnpackByteRunRow(&in, &run, &literal, stored.data(), planeBytes)
                                       : CopyStoredRow(&in, stored.data(), planeBytes);
            if (!unpacked) {
                *problem = "file is truncated";
                return false;
            }
            if (picture.pbm) {
                memcpy(out, stored.data(), width);
            } else if (plane < planes) {
                GatherPlane(stored.data(), plane, width, out);
            }
        }
    }
    CopyIffColours(picture, image->palette);
    return true;
}

// ---- BMP indices ----

// The bitmap loader's header fields for a palettised file, read as the
// loader reads them (files/dib_loader.cpp), with a colour table that names
// each index instead of its colour: entry i decodes as (i, 1, 0), so the
// program's own pixel decoding gives each pixel's index, and (0, 0, 0)
// where an RLE stream left a pixel out. False for any other depth.
static bool ReadBitmapFields(const unsigned char* bytes, size_t size, DibHeader* header,
                             unsigned char* colours)
{
    if (size < 18) {
        return false;
    }
    header->pixelOffset = Le32(bytes + 10);
    header->infoSize = Le32(bytes + 14);
    bool core = header->infoSize == 12;
    if (size < 14 + size_t(header->infoSize) || (!core && header->infoSize < 40)) {
        return false;
    }
    const unsigned char* info = bytes + 14;
    header->width = core ? Le16(info + 4) : int32_t(Le32(info + 4));
    header->height = core ? Le16(info + 6) : int32_t(Le32(info + 8));
    header->bitsPerPixel = Le16(info + (core ? 10 : 14));
    header->compression = core ? DIB_COMPRESSION_RGB : Le32(info + 16);
    if (header->bitsPerPixel != 1 && header->bitsPerPixel != 4 && header->bitsPerPixel != 8) {
        return false;
    }
    uint32_t depthColours = 1u << header->bitsPerPixel, claimed = core ? 0 : Le32(info + 32);
    uint32_t count = claimed == 0 || claimed > depthColours ? depthColours : claimed;
    size_t entryBytes = core ? 3 : 4, tableAt = 14 + size_t(header->infoSize);
    if (size < tableAt + count * entryBytes) {
        return false;
    }
    memset(colours, 0, 768);
    for (uint32_t i = 0; i < DIB_MAX_COLOURS; ++i) {
        const unsigned char* entry = bytes + tableAt + i * entryBytes;
        if (i < count) {
            unsigned char rgb[3] = {entry[2], entry[1], entry[0]};
            memcpy(colours + 3 * i, rgb, 3);
        }
        header->palette[i][0] = static_cast<unsigned char>(i);
        header->palette[i][1] = 1;
        header->palette[i][2] = 0;
    }
    header->colourCount = count;
    return true;
}

// The first entry of the map that is black, for the pixels an RLE stream
// left out (the loader shows them black); -1 when there is none.
static int BlackIndex(const unsigned char* colours)
{
    static const unsigned char BLACK[3] = {0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        if (memcmp(colours + 3 * i, BLACK, 3) == 0) {
            return i;
        }
    }
    return -1;
}

void KeepBitmapIndices(const unsigned char* bytes, size_t size, DecodedImage* image)
{
    DibHeader header;
    unsigned char colours[768];
    if (!ReadBitmapFields(bytes, size, &header, colours) || header.width != image->width ||
        header.pixelOffset >= size) {
        return;
    }
    uint64_t needed = DibPixelBytesNeeded(header), available = size - header.pixelOffset;
    size_t dataSize = size_t(available < needed ? available : needed);
    size_t pixels = size_t(image->width) * size_t(image->height);
    std::vector<unsigned char> decoded(pixels * 3);
    if (decoded.size() != image->pixels.size() ||
        DecodeDibPixels(header, bytes + header.pixelOffset, dataSize, decoded.data()) != nullptr) {
        return;
    }
    int black = BlackIndex(colours);
    std::vector<unsigned char> indices(pixels);
    size_t width = size_t(image->width);
    for (size_t y = 0; y < size_t(image->height); ++y) {
        // The decoding gives the bottom row first; the picture is top row first.
        const unsigned char* from = &decoded[3 * (size_t(image->height) - 1 - y) * width];
        for (size_t x = 0; x < width; ++x) {
            bool present = from[3 * x + 1] == 1;
            if (!present && black < 0) {
                return;
            }
            unsigned char index = present ? from[3 * x] : static_cast<unsigned char>(black);
            // The indices must give the loader's picture, pixel for pixel.
            if (memcmp(colours + 3 * index, &image->pixels[3 * (y * width + x)], 3) != 0) {
                return;
            }
            indices[y * width + x] = index;
        }
    }
    image->indexed = true;
    image->pixels.swap(indices);
    memcpy(image->palette, colours, 768);
}
