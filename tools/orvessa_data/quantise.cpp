// Colour reduction: a small hash table finds pictures of at most 256
// colours (kept exactly, and told apart from photographs after a few hundred
// pixels); all others go through libimagequant, the library behind pngquant.
#include "tools/orvessa_data/quantise.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include <libimagequant.h>

#include "screen/screen_buffer.h"

namespace {

// Open addressing over 24-bit colours: 512 slots for at most 256 entries
// keeps the probes short.
constexpr uint32_t TABLE_SLOTS = 512;
constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;

}  // namespace

// Gives each new colour the next index; stops at the 257th.
bool CollectExactColours(const unsigned char* rgb, size_t pixels, unsigned char* indices,
                         unsigned char* colourMap)
{
    uint32_t keys[TABLE_SLOTS];
    unsigned char slots[TABLE_SLOTS];
    memset(keys, 0xFF, sizeof keys);
    memset(colourMap, 0, COLOUR_MAP_BYTES);
    int used = 0;
    for (size_t n = 0; n < pixels; ++n) {
        const unsigned char* pixel = rgb + 3 * n;
        uint32_t key = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
        uint32_t slot = (key * 2654435761u) >> 23;
        while (keys[slot] != EMPTY_SLOT && keys[slot] != key) {
            slot = (slot + 1) & (TABLE_SLOTS - 1);
        }
        if (keys[slot] == EMPTY_SLOT) {
            if (used == 256) {
                return false;
            }
            keys[slot] = key;
            slots[slot] = static_cast<unsigned char>(used);
            memcpy(colourMap + 3 * used, pixel, 3);
            ++used;
        }
        indices[n] = slots[slot];
    }
    return true;
}

void ReleaseQuantiser(QuantiserHandles* handles)
{
    if (handles->result) {
        liq_result_destroy(handles->result);
    }
    if (handles->image) {
        liq_image_destroy(handles->image);
    }
    if (handles->attributes) {
        liq_attr_destroy(handles->attributes);
    }
}

// The quantiser's palette in one order on every system, and the indices
// renumbered to it. libimagequant sorts its colours with the C library's
// qsort, whose order of equal keys differs between glibc and Windows'
// runtime: the same picture gave the same colours in another order. Sorted
// here by colour, then by the quantiser's own index (a total order), an
// import writes the same bytes on Linux and Windows.
static void WriteOrderedColourMap(const liq_palette* palette, unsigned char* indices, unsigned char* colourMap)
{
    unsigned int count = palette->count < 256 ? palette->count : 256;
    std::vector<unsigned int> order(count);
    for (unsigned int i = 0; i < count; ++i) {
        order[i] = i;
    }
    auto key = [palette](unsigned int i) {
        const liq_color& colour = palette->entries[i];
        return std::make_tuple(colour.r, colour.g, colour.b, colour.a, i);
    };
    std::sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return key(a) < key(b); });
    unsigned char renumbered[256] = {};
    memset(colourMap, 0, COLOUR_MAP_BYTES);
    for (unsigned int rank = 0; rank < count; ++rank) {
        const liq_color& colour = palette->entries[order[rank]];
        renumbered[order[rank]] = static_cast<unsigned char>(rank);
        colourMap[3 * rank] = colour.r;
        colourMap[3 * rank + 1] = colour.g;
        colourMap[3 * rank + 2] = colour.b;
    }
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        indices[n] = renumbered[indices[n]];
    }
}

// libimagequant's 256 colours for the screen and each pixel's index.
static bool QuantiseWithLibrary(const unsigned char* rgb, bool dither, unsigned char* indices,
                                unsigned char* colourMap, std::string* problem)
{
    std::vector<unsigned char> rgba(SCREEN_PIXELS * 4);
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        memcpy(&rgba[4 * n], rgb + 3 * n, 3);
        rgba[4 * n + 3] = 255;
    }
    QuantiserHandles handles = {liq_attr_create(), nullptr, nullptr};
    bool done = handles.attributes && liq_set_max_colors(handles.attributes, 256) == LIQ_OK;
    if (done) {
        handles.image =
            liq_image_create_rgba(handles.attributes, rgba.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 0);
        done =
            handles.image && liq_image_quantize(handles.image, handles.attributes, &handles.result) == LIQ_OK;
    }
    done = done && liq_set_dithering_level(handles.result, dither ? 1.0f : 0.0f) == LIQ_OK &&
           liq_write_remapped_image(handles.result, handles.image, indices, SCREEN_PIXELS) == LIQ_OK;
    if (done) {
        WriteOrderedColourMap(liq_get_palette(handles.result), indices, colourMap);
    } else {
        *problem = "libimagequant could not reduce the picture to 256 colours";
    }
    ReleaseQuantiser(&handles);
    return done;
}

// Exact colours when they fit, libimagequant otherwise.
bool QuantiseScreen(const unsigned char* rgb, bool dither, unsigned char* indices, unsigned char* colourMap,
                    bool* exact, std::string* problem)
{
    *exact = CollectExactColours(rgb, SCREEN_PIXELS, indices, colourMap);
    return *exact || QuantiseWithLibrary(rgb, dither, indices, colourMap, problem);
}
