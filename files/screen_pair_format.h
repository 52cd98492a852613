// The screen pair's format, in one place: one screen image is two files in
// the data folder, its index file (one colour index a pixel, 640 x 480, top
// row first) and its colour map (256 RGB colours), listed in ScreenImageList
// in the order the program shows them. orvessa-data import ends both files
// with a trailer past those bytes, which every reader of the plain format
// ignores: the same tag in both, and in the index file also the fingerprint
// of the colour map file it replaced and a copy of its own colours. The
// program's decoder, the data tool's reader and writer, and the build's
// lists of data files (help texts, manual pages, metainfo, the Windows
// README.txt, the sample folder's outputs) all take the format from here.
#pragma once

#include <cstddef>

// A screen image: the picture the pair holds.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr size_t SCREEN_PIXELS = size_t(SCREEN_WIDTH) * SCREEN_HEIGHT;  // 307,200
constexpr int COLOUR_MAP_COLOURS = 256;
constexpr size_t COLOUR_MAP_BYTES = size_t(COLOUR_MAP_COLOURS) * 3;     // 768

// The trailers: a mark, the import's tag, and in the index file also the
// fingerprint of the colour map file it replaces and its own colours.
constexpr size_t PAIR_MARK_BYTES = 8;
constexpr size_t PAIR_TAG_BYTES = 16;
constexpr size_t PAIR_FINGERPRINT_BYTES = 8;
constexpr size_t COLOUR_MAP_TRAILER_BYTES = PAIR_MARK_BYTES + PAIR_TAG_BYTES;  // 24
constexpr size_t INDEX_TRAILER_BYTES =
    COLOUR_MAP_TRAILER_BYTES + PAIR_FINGERPRINT_BYTES + COLOUR_MAP_BYTES;      // 800
constexpr size_t INDEX_FILE_READ_BYTES = SCREEN_PIXELS + INDEX_TRAILER_BYTES;  // 308,000
constexpr size_t COLOUR_MAP_FILE_READ_BYTES = COLOUR_MAP_BYTES + COLOUR_MAP_TRAILER_BYTES;  // 792
// Where in the index file's trailer the fingerprint and the colours stand.
constexpr size_t INDEX_TRAILER_FINGERPRINT_AT = COLOUR_MAP_TRAILER_BYTES;
constexpr size_t INDEX_TRAILER_COLOURS_AT = INDEX_TRAILER_FINGERPRINT_AT + PAIR_FINGERPRINT_BYTES;
// The mark that opens both trailers.
inline constexpr unsigned char PAIR_MARK[PAIR_MARK_BYTES] = {'O', 'R', 'V', 'P', 'A', 'I', 'R', '1'};

// One screen pair: its index file and its colour map, relative to the
// folder the program is started in.
struct ScreenImageFiles {
    char indexFile[50];
    char colourMapFile[50];
};

// The screen pairs, shown in turn from entry 0. One line here per screen:
// the build reads the names from these lines (cmake/data_files.cmake), so
// each entry keeps this one-line form.
inline constexpr ScreenImageFiles ScreenImageList[] = {
    {"data/residenz.chk", "data/residenz.cma"},
    {"data/taverne.chk", "data/taverne.cma"},
};

// How many screens the program cycles through.
constexpr int SCREEN_COUNT = int(sizeof ScreenImageList / sizeof ScreenImageList[0]);

// The entry shown after this one: the last is followed by the first.
constexpr int NextScreenEntry(int entry)
{
    return entry + 1 < SCREEN_COUNT ? entry + 1 : 0;
}
