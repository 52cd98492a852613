// Decodes the screen image pairs into the ScreenBuffer: reading the two files,
// and the palette expansion as a pure function over bytes.
#include "screen/decoder.h"

#include <cstdlib>
#include <cstring>

#include "platform/data_file.h"
#include "screen/screen_buffer.h"

const ScreenImageFiles ScreenImageList[2] = {
    {"data/residenz.chk", "data/residenz.cma"},
    {"data/taverne.chk", "data/taverne.cma"},
};

int32_t screenIndex = 0;

// Each colour is stored as one 4-byte word whose first three bytes in memory
// are red, green, blue, so one unaligned 4-byte store writes a whole pixel;
// the next pixel's store overwrites the spare fourth byte. Only the last
// pixel is copied byte by byte, so nothing past the output is touched.
void ExpandIndexedPixels(const unsigned char* __restrict indices,
                         const unsigned char* __restrict colourMap,
                         unsigned char* __restrict rgb)
{
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        unsigned char bytes[4] = {colourMap[3 * i], colourMap[3 * i + 1], colourMap[3 * i + 2], 0};
        memcpy(&colours[i], bytes, 4);
    }
    const size_t last = SCREEN_PIXELS - 1;
    for (size_t n = 0; n < last; ++n) {
        memcpy(rgb + 3 * n, &colours[indices[n]], 4);
    }
    memcpy(rgb + 3 * last, &colours[indices[last]], 3);
}

// Reads up to size bytes of a data file in one call into a buffer that is
// already zero-filled: a file that cannot be opened, or a short one, leaves
// the rest as zero bytes; bytes past size are never read.
static void ReadDataFile(const char* name, unsigned char* buffer, size_t size)
{
    FILE* file = OpenDataFile(name, "rb");
    if (!file) {
        return;
    }
    size_t got = fread(buffer, 1, size, file);
    (void)got;
    fclose(file);
}

// Decodes entry screenIndex into the first 921,600 bytes of the ScreenBuffer
// under the pixel-store lock, then moves on to the other entry.
void DecodeNextScreen()
{
    std::lock_guard<std::mutex> hold(pixelStoreLock);
    unsigned char* indices = static_cast<unsigned char*>(calloc(SCREEN_PIXELS, 1));
    unsigned char* colourMap = static_cast<unsigned char*>(calloc(COLOUR_MAP_BYTES, 1));
    if (indices && colourMap) {
        const ScreenImageFiles& entry = ScreenImageList[screenIndex];
        ReadDataFile(entry.indexFile, indices, SCREEN_PIXELS);
        ReadDataFile(entry.colourMapFile, colourMap, COLOUR_MAP_BYTES);
        ExpandIndexedPixels(indices, colourMap, ScreenBuffer);
    }
    screenIndex += 1;
    if (screenIndex > 1) {
        screenIndex = 0;
    }
    free(indices);
    free(colourMap);
}
