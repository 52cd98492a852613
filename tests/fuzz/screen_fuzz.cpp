// Any index and colour-map bytes of any length: the decoder writes exactly
// the defined result (missing bytes count as zero, extra bytes are ignored)
// and nothing past the decoded image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "screen/decoder.h"
#include "screen/screen_buffer.h"

static void EnterFuzzFolder()
{
    static bool entered = false;
    if (entered) {
        return;
    }
    char folder[] = "/tmp/orvessa-fuzz-screen-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("data", 0755) != 0) {
        abort();
    }
    entered = true;
}

static void WriteFile(const char* path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (!file) {
        abort();
    }
    fwrite(data, 1, size, file);
    fclose(file);
}

// The first two bytes split the input: that many hundreds of bytes (at most
// the whole rest) go to the index file, the rest to the colour map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterFuzzFolder();
    if (size < 2) {
        return 0;
    }
    size_t split = (size_t(data[0]) << 8 | data[1]) * 100;
    data += 2;
    size -= 2;
    if (split > size) {
        split = size;
    }
    int32_t entry = screenIndex;
    WriteFile(ScreenImageList[entry].indexFile, data, split);
    WriteFile(ScreenImageList[entry].colourMapFile, data + split, size - split);

    std::vector<unsigned char> indices(SCREEN_PIXELS, 0), colourMap(COLOUR_MAP_BYTES, 0);
    memcpy(indices.data(), data, split < SCREEN_PIXELS ? split : SCREEN_PIXELS);
    size_t mapBytes = size - split;
    memcpy(colourMap.data(), data + split, mapBytes < COLOUR_MAP_BYTES ? mapBytes : COLOUR_MAP_BYTES);

    static std::vector<unsigned char> store(SCREEN_BUFFER_BYTES);
    memset(store.data(), 0xA5, store.size());
    ScreenBuffer = store.data();
    DecodeNextScreen();
    ScreenBuffer = nullptr;

    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        if (memcmp(&store[3 * n], &colourMap[3 * size_t(indices[n])], 3) != 0) {
            abort();
        }
    }
    for (size_t i = SCREEN_IMAGE_BYTES; i < SCREEN_BUFFER_BYTES; ++i) {
        if (store[i] != 0xA5) {
            abort();
        }
    }
    if (screenIndex != 1 - entry) {
        abort();
    }
    return 0;
}
