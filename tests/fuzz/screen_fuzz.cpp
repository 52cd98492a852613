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

// The plainest expansion, kept out of the coverage map: its loop would only
// slow the fuzzer down without steering it anywhere.
__attribute__((no_sanitize("coverage"))) static void ExpandPlainly(
    const unsigned char* indices, const unsigned char* colourMap, unsigned char* rgb)
{
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        const unsigned char* colour = &colourMap[3 * size_t(indices[n])];
        rgb[3 * n] = colour[0];
        rgb[3 * n + 1] = colour[1];
        rgb[3 * n + 2] = colour[2];
    }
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

    // The part past the image is filled once and must never change; the
    // image part is compared with the plain expansion.
    static std::vector<unsigned char> store(SCREEN_BUFFER_BYTES, 0xA5);
    static const std::vector<unsigned char> untouched(SCREEN_BUFFER_BYTES - SCREEN_IMAGE_BYTES, 0xA5);
    static std::vector<unsigned char> expected(SCREEN_IMAGE_BYTES);
    ExpandPlainly(indices.data(), colourMap.data(), expected.data());
    ScreenBuffer = store.data();
    DecodeNextScreen();
    ScreenBuffer = nullptr;

    if (memcmp(store.data(), expected.data(), SCREEN_IMAGE_BYTES) != 0 ||
        memcmp(store.data() + SCREEN_IMAGE_BYTES, untouched.data(), untouched.size()) != 0) {
        abort();
    }
    if (screenIndex != NextScreenEntry(entry)) {
        abort();
    }
    return 0;
}
