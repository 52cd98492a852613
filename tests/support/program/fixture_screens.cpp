// Fixture screens.
#include "tests/support/program/fixture_screens.h"

#include <algorithm>

#include "screen/decoder.h"
#include "screen/screen_buffer.h"


const Colour FIXTURE_ZERO[FIXTURE_ENTRIES] = {{{255, 0, 255}}, {{255, 255, 0}}};
const Colour FIXTURE_TOP[FIXTURE_ENTRIES] = {{{0, 255, 0}}, {{255, 128, 0}}};
const Colour FIXTURE_BOTTOM[FIXTURE_ENTRIES] = {{{0, 255, 255}}, {{128, 0, 255}}};

// The names the program opens, which the sample folder uses as they are.
std::string IndexFileOf(int entry)
{
    return ScreenImageList[entry].indexFile;
}

// Likewise for the colour map.
std::string ColourMapFileOf(int entry)
{
    return ScreenImageList[entry].colourMapFile;
}

// Index 1 above the split row, 2 below it; index 0 nowhere.
std::vector<unsigned char> MakeFixtureIndexFile(int)
{
    std::vector<unsigned char> indices(SCREEN_PIXELS, 1);
    std::fill(indices.begin() + FIXTURE_SPLIT_ROW * SCREEN_WIDTH, indices.end(), 2);
    return indices;
}

// The entry's three colours in slots 0, 1 and 2.
std::vector<unsigned char> MakeFixtureColourMap(int entry)
{
    // Unused entries are grey, a colour no expectation looks for.
    std::vector<unsigned char> colourMap(COLOUR_MAP_BYTES, 128);
    const Colour* slots[3] = {&FIXTURE_ZERO[entry], &FIXTURE_TOP[entry], &FIXTURE_BOTTOM[entry]};
    for (int slot = 0; slot < 3; ++slot) {
        std::copy(slots[slot]->rgb, slots[slot]->rgb + 3, colourMap.begin() + 3 * slot);
    }
    return colourMap;
}

// Both files of the entry.
bool WriteFixturePair(const std::string& folder, int entry)
{
    return WriteBytes(folder + "/" + IndexFileOf(entry), MakeFixtureIndexFile(entry)) &&
           WriteBytes(folder + "/" + ColourMapFileOf(entry), MakeFixtureColourMap(entry));
}
