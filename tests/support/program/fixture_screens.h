// Data files for the robustness tests: fixture screens whose pictures are
// easy to predict under the zero-fill rule, and files replaced by other
// bytes or by a folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/folders/whole_files.h"
#include "files/screen_pair_format.h"
#include "tests/support/program/screen_pictures.h"

// The fixture screens: entry 0 shows its TOP colour in rows 0..239 and its
// BOTTOM colour in rows 240..479 through colour-map entries 1 and 2, and
// keeps a colour of its own in entry 0, which only missing index bytes pick.
// Entry 1 does the same in three other colours. None of them lies near the
// cube bitmap's colours, white or black.
// Fixtures stand for the first FIXTURE_ENTRIES screens.
constexpr int FIXTURE_ENTRIES = 2;
static_assert(FIXTURE_ENTRIES <= SCREEN_COUNT, "each fixture stands for a screen of ScreenImageList");
extern const Colour FIXTURE_ZERO[FIXTURE_ENTRIES];
extern const Colour FIXTURE_TOP[FIXTURE_ENTRIES];
extern const Colour FIXTURE_BOTTOM[FIXTURE_ENTRIES];
constexpr int FIXTURE_SPLIT_ROW = 240;

std::vector<unsigned char> MakeFixtureIndexFile(int entry);
std::vector<unsigned char> MakeFixtureColourMap(int entry);
// Writes the fixture pair of entry over the data folder's files of that entry.
bool WriteFixturePair(const std::string& folder, int entry);

// The data folder's file names of a screen entry, relative to a sample folder.
std::string IndexFileOf(int entry);
std::string ColourMapFileOf(int entry);
