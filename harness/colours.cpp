// Colour counts over captures and over the X image of a window.
#include "harness/colours.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Channel by channel, so no colour is near one that differs a lot in one channel.
bool IsNearColour(const unsigned char* pixel, const unsigned char* colour, int tolerance)
{
    return abs(pixel[0] - colour[0]) <= tolerance && abs(pixel[1] - colour[1]) <= tolerance &&
           abs(pixel[2] - colour[2]) <= tolerance;
}

// Every pixel of the capture, one by one.
int CountColour(const CapturedImage& image, const unsigned char* colour, int tolerance)
{
    int count = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        count += IsNearColour(&image.rgb[i], colour, tolerance) ? 1 : 0;
    }
    return count;
}

// The lowest set bit of a channel mask.
static int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) {
        ++shift;
    }
    return shift;
}

// Whether the image's pixels are 32-bit words, low byte first, whose three
// channels are 8 bits each, so they can be read without XGetPixel.
static bool HasPlain32BitPixels(const XImage* image, const Visual* visual, int shifts[3])
{
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int channel = 0; channel < 3; ++channel) {
        shifts[channel] = MaskShift(masks[channel]);
        if (masks[channel] >> shifts[channel] != 0xff) {
            return false;
        }
    }
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

// Every pixel of a plain 32-bit image, its channels taken by their shifts.
static int CountInPlainImage(const XImage* image, const int shifts[3], const unsigned char* colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* row =
            reinterpret_cast<const unsigned char*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            uint32_t word;
            memcpy(&word, row + 4 * size_t(x), 4);
            const unsigned char pixel[3] = {static_cast<unsigned char>(word >> shifts[0]),
                                            static_cast<unsigned char>(word >> shifts[1]),
                                            static_cast<unsigned char>(word >> shifts[2])};
            count += IsNearColour(pixel, colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// The X image when it is plain, a converted capture otherwise.
int CountColourInWindow(Display* display, Window window, const unsigned char* colour, int tolerance)
{
    XWindowAttributes attributes;
    XImage* image = GetOnScreenImage(display, window, &attributes);
    if (!image) {
        return -1;
    }
    int shifts[3];
    bool plain = HasPlain32BitPixels(image, attributes.visual, shifts);
    int count = plain ? CountInPlainImage(image, shifts, colour, tolerance) : -1;
    XDestroyImage(image);
    CapturedImage capture;
    if (!plain && CaptureWindow(display, window, &capture)) {
        count = CountColour(capture, colour, tolerance);
    }
    return count;
}
