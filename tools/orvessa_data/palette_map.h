// A picture put onto a colour map that is given, not made: the game's one
// map that all its screens share (import --palette), or an indexed
// picture's own map after it was resampled. The map's 768 bytes are kept
// as they are, in their order, so the indices of a palette effect still
// mean what the game meant.
#pragma once

#include <string>

// The 768 colour bytes that MAP names: a .cma file (its first 768 bytes; a
// pair's trailer after them is not colours), a pair's BASE (the .cma that
// import and the program would open for it; BASE.chk names it too), or an
// indexed picture's colour map. False with *problem, for a message about
// MAP, when it names none of them.
bool ReadGivenColourMap(const char* map, unsigned char* colourMap, std::string* problem);

// Each pixel of the 640 x 480 RGB screen given the index of a colour of
// the map. A screen whose colours are all in the map gets their indices
// exactly (*exact true), dithered or not; any other is remapped onto the
// map's colours by libimagequant, dithered, or without dithering each pixel
// given its nearest colour. Among equal colours of the map the lowest index
// is taken. False with *problem when the remap fails.
bool RemapOntoColourMap(const unsigned char* rgb, const unsigned char* colourMap, bool dither,
                        unsigned char* indices, bool* exact, std::string* problem);
