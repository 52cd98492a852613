// Fixture screens and replaced data files.
#include "tests/support/fixture_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "screen/decoder.h"
#include "screen/screen_buffer.h"

namespace fs = std::filesystem;

const Colour FIXTURE_ZERO[2] = {{{255, 0, 255}}, {{255, 255, 0}}};
const Colour FIXTURE_TOP[2] = {{{0, 255, 0}}, {{255, 128, 0}}};
const Colour FIXTURE_BOTTOM[2] = {{{0, 255, 255}}, {{128, 0, 255}}};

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
bool WriteFixtureScreen(const std::string& folder, int entry)
{
    return WriteBytes(folder + "/" + IndexFileOf(entry), MakeFixtureIndexFile(entry)) &&
           WriteBytes(folder + "/" + ColourMapFileOf(entry), MakeFixtureColourMap(entry));
}

// A folder in the way is removed first.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// What was there goes first.
bool ReplaceWithFolder(const std::string& path)
{
    std::error_code failed;
    fs::remove_all(path, failed);
    return fs::create_directory(path, failed);
}
