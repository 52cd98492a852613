// Colour counts over captures.
#include "harness/colours.h"

#include <cstdlib>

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
