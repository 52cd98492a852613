// The screen pair BASE.chk + BASE.cma on disk: replaced whole or not at all
// (ReplaceScreenPair), and read back by the program's own rules.
#pragma once

#include <string>

// Writes 307,200 indices and the 768-byte colour map as BASE.chk and
// BASE.cma. Both go to temporary files in BASE's folder first and are
// renamed into place, index file first, only once both are complete. On
// failure false with *subject and *problem set for the message; existing
// files of the pair are then as they were and no temporary file remains.
bool ReplaceScreenPair(const std::string& base, const unsigned char* indices, const unsigned char* colourMap,
                      std::string* subject, std::string* problem);

// Reads BASE.chk and BASE.cma as the program does (its case-blind names,
// what a missing or short file lacks read as zeros, bytes past the sizes
// ignored). For each file that is not whole, a line for the user in *notes.
void ReadScreenPairFiles(const std::string& base, unsigned char* indices, unsigned char* colourMap,
                     std::string* notes);
