// A given colour map read from what the user names, and a screen put onto
// it: exact colours by a table; dithered, through libimagequant with the
// map's colours fixed, its palette then turned back into the map's own
// indices (it keeps the colours but not their order); undithered, each
// pixel's nearest colour.
#include "tools/orvessa_data/palette_map.h"

#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include <libimagequant.h>

#include "files/data_file.h"
#include "files/native_files.h"
#include "screen/screen_buffer.h"
#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/image_read.h"
#include "tools/orvessa_data/input_file.h"
#include "tools/orvessa_data/quantise.h"

namespace {

// Each colour of the map, as 0xRRGGBB, to the lowest index that has it.
using ColourIndex = std::unordered_map<uint32_t, unsigned char>;

// Releases whatever libimagequant handed out, in one place for every exit.
}  // namespace

// What to give instead, said after every refusal of a MAP.
static const char MAP_WAY_ON[] =
    "give a .cma colour map (768 bytes or more), a pair's BASE (data/residenz) or an indexed picture "
    "(a palette PNG)";

static uint32_t ColourKey(const unsigned char* rgb)
{
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// True when the name ends in the extension, ignoring ASCII case, with more
// before it (".cma" alone is a name of its own).
static bool HasExtension(const std::string& name, const char* extension)
{
    return name.size() > strlen(extension) && EndsWithExtension(name, extension);
}

// True when something of that name is there (a file, or anything else
// that ReadInputFile then refuses by its own words).
static bool Exists(const std::string& path)
{
    NativeFileStatus info;
    return StatNativePath(path.c_str(), &info) == 0;
}

// The first 768 bytes of a colour map file; refused when it holds fewer.
static bool ReadColourMapFile(const std::string& path, unsigned char* colourMap, std::string* problem)
{
    std::vector<unsigned char> bytes;
    if (!ReadInputFile(path.c_str(), &bytes, problem)) {
        return false;
    }
    if (bytes.size() < COLOUR_MAP_BYTES) {
        *problem = "is " + GroupDigits(bytes.size()) + " bytes, too short for a colour map of 768: " +
                   std::string(MAP_WAY_ON);
        return false;
    }
    memcpy(colourMap, bytes.data(), COLOUR_MAP_BYTES);
    return true;
}

// The colour map of an indexed picture; a picture of plain colours has none to give.
static bool ReadPictureColourMap(const std::string& path, unsigned char* colourMap, std::string* problem)
{
    DecodedImage image;
    if (!ReadImageFile(path.c_str(), &image, problem)) {
        return false;
    }
    if (!image.indexed) {
        *problem = "is a picture of plain colours with no colour map of its own to give: " +
                   std::string(MAP_WAY_ON);
        return false;
    }
    memcpy(colourMap, image.palette, COLOUR_MAP_BYTES);
    return true;
}

// A name ending in .chk or .cma, or one that is not there itself, is a
// pair: its .cma as import finds a pair's files (ignoring case). Any other
// file is a picture.
bool ReadGivenColourMap(const char* map, unsigned char* colourMap, std::string* problem)
{
    std::string name = map;
    std::string found = ResolveDataPath(map);
    if (HasExtension(name, ".cma")) {
        return ReadColourMapFile(found, colourMap, problem);
    }
    if (!HasExtension(name, ".chk") && Exists(found)) {
        return ReadPictureColourMap(found, colourMap, problem);
    }
    std::string colourMapName = PairBase(map) + ".cma";
    std::string pairFound = ResolveDataPath(colourMapName.c_str());
    if (!Exists(pairFound)) {
        *problem = "there is no such file, nor a colour map " + colourMapName + ": " + MAP_WAY_ON;
        return false;
    }
    return ReadColourMapFile(pairFound, colourMap, problem);
}

// The first, so lowest, index of each colour: a map's repeated colours
// (common in games' maps) always give the same index.
static ColourIndex IndexColours(const unsigned char* colourMap)
{
    ColourIndex table;
    for (int i = 0; i < 256; ++i) {
        table.emplace(ColourKey(colourMap + 3 * i), static_cast<unsigned char>(i));
    }
    return table;
}

// Each pixel's index when every colour of the screen is in the map.
static bool MapExactly(const unsigned char* rgb, const ColourIndex& table, unsigned char* indices)
{
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        auto entry = table.find(ColourKey(rgb + 3 * n));
        if (entry == table.end()) {
            return false;
        }
        indices[n] = entry->second;
    }
    return true;
}

// libimagequant's indices, given in its palette's order, as the map's.
// False when its palette holds a colour the map has not: it would be one
// the screen cannot show.
static bool IndicesOfMap(const liq_palette* palette, const ColourIndex& table, unsigned char* indices)
{
    unsigned char back[256] = {};
    for (unsigned int i = 0; i < palette->count && i < 256; ++i) {
        const liq_color& colour = palette->entries[i];
        unsigned char rgb[3] = {colour.r, colour.g, colour.b};
        auto entry = table.find(ColourKey(rgb));
        if (entry == table.end()) {
            return false;
        }
        back[i] = entry->second;
    }
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        indices[n] = back[indices[n]];
    }
    return true;
}

// The screen remapped by libimagequant onto the map's distinct colours,
// each fixed, and no others: as many colours as the map has distinct ones.
static bool RemapWithLibrary(const unsigned char* rgb, const unsigned char* colourMap, const ColourIndex& table,
                             bool dither, unsigned char* indices, std::string* problem)
{
    std::vector<unsigned char> rgba(SCREEN_PIXELS * 4);
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        memcpy(&rgba[4 * n], rgb + 3 * n, 3);
        rgba[4 * n + 3] = 255;
    }
    QuantiserHandles handles = {liq_attr_create(), nullptr, nullptr};
    bool done = handles.attributes && liq_set_max_colors(handles.attributes, int(table.size())) == LIQ_OK;
    if (done) {
        handles.image =
            liq_image_create_rgba(handles.attributes, rgba.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 0);
        done = handles.image != nullptr;
    }
    // In the map's order, each distinct colour once: the same calls on every system.
    for (int i = 0; done && i < 256; ++i) {
        const unsigned char* rgbOfMap = colourMap + 3 * i;
        if (table.at(ColourKey(rgbOfMap)) == i) {
            liq_color colour = {rgbOfMap[0], rgbOfMap[1], rgbOfMap[2], 255};
            done = liq_image_add_fixed_color(handles.image, colour) == LIQ_OK;
        }
    }
    done = done && liq_image_quantize(handles.image, handles.attributes, &handles.result) == LIQ_OK &&
           liq_set_dithering_level(handles.result, dither ? 1.0f : 0.0f) == LIQ_OK &&
           liq_write_remapped_image(handles.result, handles.image, indices, SCREEN_PIXELS) == LIQ_OK;
    if (!done) {
        *problem = "libimagequant could not put the picture onto the colour map";
    } else if (!IndicesOfMap(liq_get_palette(handles.result), table, indices)) {
        done = false;
        *problem = "libimagequant gave a colour that is not in the colour map";
    }
    ReleaseQuantiser(&handles);
    return done;
}

// The map's index nearest to the colour in plain RGB distance, the lowest
// one among equally near.
static unsigned char NearestIndex(const unsigned char* colourMap, const unsigned char* rgb)
{
    int best = 0;
    int bestDistance = 3 * 255 * 255 + 1;
    for (int i = 0; i < 256; ++i) {
        const unsigned char* entry = colourMap + 3 * i;
        int dr = entry[0] - rgb[0], dg = entry[1] - rgb[1], db = entry[2] - rgb[2];
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<unsigned char>(best);
}

// Undithered, each pixel takes its nearest colour, which is the least
// error any remap can give it; libimagequant's own choice is measured in
// a perceptual space and comes out slightly worse by that error. Pictures
// repeat their colours, so each is searched once.
static void RemapToNearest(const unsigned char* rgb, const unsigned char* colourMap, unsigned char* indices)
{
    ColourIndex found;
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        const unsigned char* pixel = rgb + 3 * n;
        auto entry = found.emplace(ColourKey(pixel), 0);
        if (entry.second) {
            entry.first->second = NearestIndex(colourMap, pixel);
        }
        indices[n] = entry.first->second;
    }
}

bool RemapOntoColourMap(const unsigned char* rgb, const unsigned char* colourMap, bool dither,
                        unsigned char* indices, bool* exact, std::string* problem)
{
    ColourIndex table = IndexColours(colourMap);
    *exact = MapExactly(rgb, table, indices);
    if (*exact) {
        return true;
    }
    // One colour alone has no choice to make (and libimagequant takes no fewer than two).
    if (!dither || table.size() == 1) {
        RemapToNearest(rgb, colourMap, indices);
        return true;
    }
    return RemapWithLibrary(rgb, colourMap, table, dither, indices, problem);
}
