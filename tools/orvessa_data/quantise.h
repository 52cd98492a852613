// A 640 x 480 RGB screen reduced to the program's 307,200 indices and
// 256-colour map: exactly when it has at most 256 colours, otherwise with
// libimagequant.
#pragma once

#include <cstddef>
#include <string>

struct liq_attr;
struct liq_image;
struct liq_result;

// What one libimagequant run has been handed, released in one place for
// every exit by ReleaseQuantiser, newest first, whatever step failed. The
// quantiser and the remap onto a given colour map both hold one.
struct QuantiserHandles {
    liq_attr* attributes;
    liq_image* image;
    liq_result* result;
};
void ReleaseQuantiser(QuantiserHandles* handles);

// Indices and colour map for the exact colours of the pixels, in the order
// they first appear (unused entries black); false, with nothing promised
// in the outputs, when there are more than 256.
bool CollectExactColours(const unsigned char* rgb, size_t pixels, unsigned char* indices,
                         unsigned char* colourMap);

// The whole screen: exact colours when there are few enough (*exact true),
// else libimagequant's 256, dithered or not. False with *problem when the
// quantiser fails.
bool QuantiseScreen(const unsigned char* rgb, bool dither, unsigned char* indices, unsigned char* colourMap,
                    bool* exact, std::string* problem);
