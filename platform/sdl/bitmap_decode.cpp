// The bitmap loader's pixel decoding over SDL's BMP reader: the checked file
// is decoded by SDL, converted to RGB24 and copied bottom row first.
#include "platform/bitmap_decode.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

// SDL reports an allocation failure with this text; every other failure of
// its reader is a conversion error to the user.
static bool SdlRanOutOfMemory()
{
    return strncmp(SDL_GetError(), "Out of memory", 13) == 0;
}

// Copies an RGB24 surface into the image, turning it bottom row first;
// false when memory cannot be had.
static bool CopyToRgbImage(const SDL_Surface* rgb, RgbImage* image)
{
    unsigned char* pixels = AllocateRgbPixels(rgb->w, rgb->h);
    if (!pixels) {
        return false;
    }
    size_t rowBytes = size_t(rgb->w) * 3;
    const unsigned char* source = static_cast<const unsigned char*>(rgb->pixels);
    for (int row = 0; row < rgb->h; ++row) {
        // SDL's rows are top first and padded to its pitch.
        memcpy(pixels + size_t(row) * rowBytes,
               source + size_t(rgb->h - 1 - row) * size_t(rgb->pitch), rowBytes);
    }
    image->width = rgb->w;
    image->height = rgb->h;
    image->pixels = pixels;
    return true;
}

// SDL's reader checks the headers again itself, so `header` is not needed here.
DibDecode DecodeDibPixels(const unsigned char* file, size_t size, const DibHeader&,
                          RgbImage* image)
{
    SDL_RWops* stream = SDL_RWFromConstMem(file, int(std::min<size_t>(size, INT_MAX)));
    SDL_Surface* decoded = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    SDL_Surface* rgb = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB24, 0)
                               : nullptr;
    bool outOfMemory = !rgb && SdlRanOutOfMemory();
    SDL_FreeSurface(decoded);
    if (!rgb) {
        return outOfMemory ? DibDecode::OutOfMemory : DibDecode::ConversionError;
    }
    bool copied = CopyToRgbImage(rgb, image);
    SDL_FreeSurface(rgb);
    return copied ? DibDecode::Decoded : DibDecode::OutOfMemory;
}
