// Screen image pairs (index file + colour map) and their decoding into the
// ScreenBuffer. Runs on the loader thread only (docs/conventions.md).
#pragma once

#include <cstddef>
#include <cstdint>

// The screen image table, ScreenImageList.
#include "files/names.h"

// The entry decoded next: 0 or 1.
extern int32_t screenIndex;

// Expands 307,200 colour-map indices through a 768-byte colour map into
// 921,600 bytes of packed RGB. Pure; output must not overlap the inputs.
// On a CPU with AVX-512 VBMI it runs as byte permutes, elsewhere as plain
// code, chosen on the first call; both give the same bytes.
void ExpandIndexedPixels(const unsigned char* indices, const unsigned char* colourMap,
                         unsigned char* rgb);

// Decodes entry screenIndex into bytes 0..921,599 of the ScreenBuffer under
// the pixel-store lock, then advances screenIndex.
void DecodeNextScreen();
