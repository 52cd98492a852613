// Decodes the screen image pairs into the ScreenBuffer: reading the two files
// (screen_pair.cpp), and the palette expansion as a pure function over bytes.
#include "screen/decoder.h"

#include <cstdlib>
#include <cstring>

#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"

int32_t screenIndex = 0;

// Eight pixels at a time: their eight 24-bit colours are packed into three
// 64-bit words (24 bytes) and stored with three stores, instead of eight
// overlapping ones. The screen's pixel count is a multiple of eight, so
// there is no tail and nothing past the output is touched. The packing
// relies on little-endian byte order (red first); big-endian machines take
// the plain loop.
static_assert(SCREEN_PIXELS % 8 == 0, "the expansion works in groups of eight pixels");

void ExpandIndexedPixels(const unsigned char* __restrict indices,
                         const unsigned char* __restrict colourMap,
                         unsigned char* __restrict rgb)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        memcpy(rgb + 3 * n, colourMap + 3 * size_t(indices[n]), 3);
    }
#else
    uint64_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint64_t(colourMap[3 * i]) | uint64_t(colourMap[3 * i + 1]) << 8 |
                     uint64_t(colourMap[3 * i + 2]) << 16;
    }
    for (size_t n = 0; n < SCREEN_PIXELS; n += 8) {
        const uint64_t c0 = colours[indices[n]];
        const uint64_t c1 = colours[indices[n + 1]];
        const uint64_t c2 = colours[indices[n + 2]];
        const uint64_t c3 = colours[indices[n + 3]];
        const uint64_t c4 = colours[indices[n + 4]];
        const uint64_t c5 = colours[indices[n + 5]];
        const uint64_t c6 = colours[indices[n + 6]];
        const uint64_t c7 = colours[indices[n + 7]];
        // Three separate stores: gathering the words in an array first makes
        // the compiler bounce them through the stack.
        const uint64_t word0 = c0 | c1 << 24 | c2 << 48;
        const uint64_t word1 = c2 >> 16 | c3 << 8 | c4 << 32 | c5 << 56;
        const uint64_t word2 = c5 >> 8 | c6 << 16 | c7 << 40;
        unsigned char* out = rgb + 3 * n;
        memcpy(out, &word0, 8);
        memcpy(out + 8, &word1, 8);
        memcpy(out + 16, &word2, 8);
    }
#endif
}

// Decodes entry screenIndex into the first 921,600 bytes of the ScreenBuffer
// under the pixel-store lock, then moves on to the other entry.
void DecodeNextScreen()
{
    std::lock_guard<std::mutex> hold(pixelStoreLock);
    // Room for the trailers import adds: the pair is read through them so
    // that an import replacing it is never seen half-way (screen_pair.h).
    unsigned char* indices = static_cast<unsigned char*>(malloc(INDEX_FILE_READ_BYTES));
    unsigned char* colourMap = static_cast<unsigned char*>(malloc(COLOUR_MAP_FILE_READ_BYTES));
    if (indices && colourMap) {
        const ScreenImageFiles& entry = ScreenImageList[screenIndex];
        ScreenPairRead read;
        ReadScreenPair(entry.indexFile, entry.colourMapFile, indices, colourMap, &read);
        ExpandIndexedPixels(indices, colourMap, ScreenBuffer);
    }
    screenIndex += 1;
    if (screenIndex > 1) {
        screenIndex = 0;
    }
    free(indices);
    free(colourMap);
}
