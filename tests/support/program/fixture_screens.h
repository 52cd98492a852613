// Data files for the robustness tests: fixture screens whose pictures are
// easy to predict under the zero-fill rule, and files replaced by other
// bytes or by a folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/folders/whole_files.h"
#include "tests/support/program/screen_pictures.h"

// The fixture screens: entry 0 shows its TOP colour in rows 0..239 and its
// BOTTOM colour in rows 240..479 through colour-map entries 1 and 2, and
// keeps a colour of its own in entry 0, which only missing index bytes pick.
// Entry 1 does the same in three other colours. None of them lies near the
// cube bitmap's colours, white or black.
extern const Colour FIXTURE_ZERO[2];
extern const Colour FIXTURE_TOP[2];
extern const Colour FIXTURE_BOTTOM[2];
constexpr int FIXTURE_SPLIT_ROW = 240;

std::vector<unsigned char> MakeFixtureIndexFile(int entry);
std::vector<unsigned char> MakeFixtureColourMap(int entry);
// Writes the fixture pair of entry over the data folder's files of that entry.
bool WriteFixtureScreen(const std::string& folder, int entry);

// The data folder's file names of a screen entry, relative to a sample folder.
std::string IndexFileOf(int entry);
std::string ColourMapFileOf(int entry);
