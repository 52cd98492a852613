// A screen pair read whole: the index file and the colour map of one
// import, never one of each, by the trailers files/screen_pair_format.h
// lays out (an index file alone is a whole picture). The program's decoder,
// export and check all read through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/screen_pair_format.h"

// What reading a pair found, for the messages of the data tool.
struct ScreenPairRead {
    bool indexOpened;
    bool colourMapOpened;
    size_t indexBytes;           // of the 307,200 read; the rest are zeros
    size_t colourMapBytes;       // of the 768 read from the colour map file
    bool indexTagged;            // the index file ends with an import's trailer
    bool colourMapTagged;        // so does the colour map file
    bool coloursFromIndexFile;   // the colour map file was not the index file's own
    int reads;                   // how often both files were read (more than once only mid-import)
};

// Reads the pair: the index file first, up to INDEX_FILE_READ_BYTES into
// indexFile, then the colour map file, up to COLOUR_MAP_FILE_READ_BYTES into
// colourMapFile. On return the first 307,200 bytes of indexFile are the
// picture's indices and the first 768 of colourMapFile its colours, from
// one import: the colour map file's own when it is the index file's or
// when neither has a trailer (files of older versions read as they always
// did), else the index file's copy. Never waits on a writer.
void ReadScreenPair(const char* indexName, const char* colourMapName, unsigned char* indexFile,
                    unsigned char* colourMapFile, ScreenPairRead* read);

// True when the size bytes are exactly a file import writes: the picture
// (the index file's 307,200 bytes, or the colour map's 768) and its whole
// trailer, marked.
bool IsWholeImportedFile(const unsigned char* file, size_t size, bool indexFile);

// The writer's side. The fingerprint of a colour map file as a reader reads
// it (its first COLOUR_MAP_FILE_READ_BYTES, count bytes of them there).
uint64_t FingerprintColourMapFile(const unsigned char* bytes, size_t count);
// The colour map file named as the readers find it, read and fingerprinted;
// a missing one has the fingerprint of an empty file.
uint64_t FingerprintColourMapFileNamed(const char* colourMapName);
// The two trailers of one import.
void MakeIndexTrailer(const unsigned char* tag, uint64_t replacedColourMap, const unsigned char* colourMap,
                      unsigned char* trailer);
void MakeColourMapTrailer(const unsigned char* tag, unsigned char* trailer);
