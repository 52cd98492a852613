// The indexed picture formats of the era beside PNG: GIF through giflib,
// PCX, TGA and IFF (ILBM and PBM) through readers of our own, and the
// indices of a palettised BMP taken beside the bitmap loader's picture.
// Each keeps the file's indices and colour map in the file's own order, so
// that a screen a paint program saved comes back byte for byte.
#pragma once

#include <cstddef>
#include <string>

#include "tools/orvessa_data/image_read.h"

// True when the bytes so far are the start of that kind of file: a shorter
// file than the signature is a truncated one of the kind. PCX is told by its
// marker byte 0x0A, a known version and run-length encoding 1.
bool StartsLikeGif(const unsigned char* bytes, size_t size);
bool StartsLikePcx(const unsigned char* bytes, size_t size);
bool StartsLikeIff(const unsigned char* bytes, size_t size);
// TGA has no signature: true for a header whose fields are those of a
// colour-mapped (types 1 and 9) or truecolour (2 and 10) picture, asked
// only once every signature failed.
bool LooksLikeTga(const unsigned char* bytes, size_t size);

// Each decoder: the picture, or false with the sentence. Sizes are checked
// from the header before anything is allocated for them; nothing past size
// is read.
bool DecodeGif(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);
bool DecodePcx(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);
bool DecodeTga(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);
bool DecodeIff(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);

// A BMP of 1, 4 or 8 bits that the bitmap loader read into image (RGB, top
// row first) becomes indexed: the file's indices and colour table, when
// they give exactly the loader's picture. Anything else stays as it is.
void KeepBitmapIndices(const unsigned char* bytes, size_t size, DecodedImage* image);
