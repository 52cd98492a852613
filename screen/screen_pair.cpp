// Reading a screen pair so that its indices and colours come from one
// import, and the trailers import writes for that.
//
// The rule, with import renaming the index file into place before the
// colour map file (and imports of one folder taking turns):
// - a tagged index file whose colour map file has the same tag: one import;
// - a tagged index file beside any other colour map file: the colour map
//   file is the one this import is replacing (or a newer import's, put in
//   after the index file was read), so the index file's own copy is used;
//   one exception, an untagged colour map file that is not the one the
//   import replaced, was put there since by hand or by an older tool, and
//   is shown as it is, as an untagged pair is;
// - an untagged index file beside a tagged colour map file: a new colour
//   map file was read after an old index file, so an import renamed both
//   between the two reads: both are read again (the index file is then the
//   import's). One that stays so was put together by hand, and is shown.
#include "screen/screen_pair.h"

#include <cstdio>
#include <cstring>

#include "files/data_file.h"

// Reads tried in all before a pair that looks half-replaced is taken as it
// is: one more than an import racing the reads can need.
constexpr int MAX_PAIR_READS = 3;

// Reads up to size bytes of a data file in one call; the count read, 0
// for a file that cannot be opened (*opened false).
static size_t ReadPairFile(const char* name, unsigned char* buffer, size_t size, bool* opened)
{
    FILE* file = OpenDataFile(name, "rb");
    *opened = file != nullptr;
    if (!file) {
        return 0;
    }
    size_t got = fread(buffer, 1, size, file);
    fclose(file);
    return got;
}

// True when the bytes past the picture are a whole trailer of its kind.
static bool HasTrailer(const unsigned char* file, size_t got, size_t pictureBytes, size_t trailerBytes)
{
    return got >= pictureBytes + trailerBytes && memcmp(file + pictureBytes, PAIR_MARK, PAIR_MARK_BYTES) == 0;
}

bool IsWholeImportedFile(const unsigned char* file, size_t size, bool indexFile)
{
    size_t pictureBytes = indexFile ? SCREEN_PIXELS : COLOUR_MAP_BYTES;
    size_t wholeBytes = indexFile ? INDEX_FILE_READ_BYTES : COLOUR_MAP_FILE_READ_BYTES;
    return size == wholeBytes && HasTrailer(file, size, pictureBytes, wholeBytes - pictureBytes);
}

static uint64_t ReadWord(const unsigned char* bytes)
{
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = word << 8 | bytes[i];
    }
    return word;
}

static void WriteWord(uint64_t word, unsigned char* bytes)
{
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
    }
}

// FNV-1a over the count and the bytes: only equality is asked of it.
uint64_t FingerprintColourMapFile(const unsigned char* bytes, size_t count)
{
    uint64_t hash = 14695981039346656037ull;
    unsigned char length[8];
    WriteWord(count, length);
    for (unsigned char byte : length) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

uint64_t FingerprintColourMapFileNamed(const char* colourMapName)
{
    unsigned char file[COLOUR_MAP_FILE_READ_BYTES];
    bool opened = false;
    size_t got = ReadPairFile(colourMapName, file, sizeof file, &opened);
    return FingerprintColourMapFile(file, got);
}

void MakeColourMapTrailer(const unsigned char* tag, unsigned char* trailer)
{
    memcpy(trailer, PAIR_MARK, PAIR_MARK_BYTES);
    memcpy(trailer + PAIR_MARK_BYTES, tag, PAIR_TAG_BYTES);
}

void MakeIndexTrailer(const unsigned char* tag, uint64_t replacedColourMap, const unsigned char* colourMap,
                      unsigned char* trailer)
{
    MakeColourMapTrailer(tag, trailer);
    WriteWord(replacedColourMap, trailer + INDEX_TRAILER_FINGERPRINT_AT);
    memcpy(trailer + INDEX_TRAILER_COLOURS_AT, colourMap, COLOUR_MAP_BYTES);
}

// Which colours a tagged index file is shown with: false for the colour
// map file's own (the same import's, or one put there since by hand),
// true for the index file's copy.
static bool UseIndexFileColours(const unsigned char* indexFile, const unsigned char* colourMapFile,
                                size_t colourMapGot, bool colourMapTagged)
{
    const unsigned char* trailer = indexFile + SCREEN_PIXELS;
    if (colourMapTagged) {
        return memcmp(colourMapFile + COLOUR_MAP_BYTES + PAIR_MARK_BYTES, trailer + PAIR_MARK_BYTES,
                      PAIR_TAG_BYTES) != 0;
    }
    if (colourMapGot == 0) {
        return true;
    }
    uint64_t replaced = ReadWord(trailer + INDEX_TRAILER_FINGERPRINT_AT);
    return FingerprintColourMapFile(colourMapFile, colourMapGot) == replaced;
}

// Index file first, then the colour map file, again while they look
// half-replaced; then the picture's bytes put in the first bytes of each.
void ReadScreenPair(const char* indexName, const char* colourMapName, unsigned char* indexFile,
                    unsigned char* colourMapFile, ScreenPairRead* read)
{
    size_t indexGot = 0, colourMapGot = 0;
    read->reads = 0;
    do {
        indexGot = ReadPairFile(indexName, indexFile, INDEX_FILE_READ_BYTES, &read->indexOpened);
        colourMapGot =
            ReadPairFile(colourMapName, colourMapFile, COLOUR_MAP_FILE_READ_BYTES, &read->colourMapOpened);
        read->indexTagged = HasTrailer(indexFile, indexGot, SCREEN_PIXELS, INDEX_TRAILER_BYTES);
        read->colourMapTagged =
            HasTrailer(colourMapFile, colourMapGot, COLOUR_MAP_BYTES, COLOUR_MAP_TRAILER_BYTES);
        read->reads += 1;
    } while (!read->indexTagged && read->colourMapTagged && read->reads < MAX_PAIR_READS);
    read->indexBytes = indexGot < SCREEN_PIXELS ? indexGot : SCREEN_PIXELS;
    read->colourMapBytes = colourMapGot < COLOUR_MAP_BYTES ? colourMapGot : COLOUR_MAP_BYTES;
    memset(indexFile + read->indexBytes, 0, SCREEN_PIXELS - read->indexBytes);
    read->coloursFromIndexFile =
        read->indexTagged && UseIndexFileColours(indexFile, colourMapFile, colourMapGot, read->colourMapTagged);
    if (read->coloursFromIndexFile) {
        memcpy(colourMapFile, indexFile + SCREEN_PIXELS + INDEX_TRAILER_COLOURS_AT, COLOUR_MAP_BYTES);
    } else {
        memset(colourMapFile + read->colourMapBytes, 0, COLOUR_MAP_BYTES - read->colourMapBytes);
    }
}
