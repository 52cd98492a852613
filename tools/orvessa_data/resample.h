// Bringing a picture of any size to the 640 x 480 screen: letterboxed on
// black (fit) or covering it with the centre cropped (fill), scaled by stb's
// resampler in linear light.
#pragma once

#include <vector>

enum class ScreenFit { FIT, FILL };

// Where the scaled picture lies: the screen rectangle it covers and the
// part of the source (in source pixels, possibly fractional) it shows.
struct FitGeometry {
    int left;
    int top;
    int width;
    int height;
    double sourceLeft;
    double sourceTop;
    double sourceWidth;
    double sourceHeight;
};

// The placement of a width x height picture on the screen.
FitGeometry PlaceOnScreen(int width, int height, ScreenFit fit);

// Scales RGB triplets (width x height, top row first) onto a black 640 x 480
// screen, SCREEN_IMAGE_BYTES of RGB in *screen. False when the resampler fails.
bool ScaleToScreen(const unsigned char* rgb, int width, int height, ScreenFit fit,
                   std::vector<unsigned char>* screen);
