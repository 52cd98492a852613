// The fit and fill geometry, and the resampling itself through stb's
// resampler: Mitchell when shrinking, Catmull-Rom when enlarging, in linear
// light (sRGB decoded and encoded again), edges clamped.
#include "tools/orvessa_data/resample.h"

#include <algorithm>
#include <cmath>

#include <stb_image_resize.h>

#include "screen/screen_buffer.h"

// Fit: the whole picture, scaled down or up, centred. Fill: the screen covered, the source cut to
// its aspect.
FitGeometry PlaceOnScreen(int width, int height, ScreenFit fit)
{
    double scaleX = double(SCREEN_WIDTH) / width, scaleY = double(SCREEN_HEIGHT) / height;
    FitGeometry place = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0, 0.0, double(width), double(height)};
    if (fit == ScreenFit::FIT) {
        double scale = std::min(scaleX, scaleY);
        place.width = std::clamp(int(std::lround(width * scale)), 1, SCREEN_WIDTH);
        place.height = std::clamp(int(std::lround(height * scale)), 1, SCREEN_HEIGHT);
        place.left = (SCREEN_WIDTH - place.width) / 2;
        place.top = (SCREEN_HEIGHT - place.height) / 2;
    } else {
        double scale = std::max(scaleX, scaleY);
        place.sourceWidth = std::min(double(width), SCREEN_WIDTH / scale);
        place.sourceHeight = std::min(double(height), SCREEN_HEIGHT / scale);
        place.sourceLeft = (width - place.sourceWidth) / 2;
        place.sourceTop = (height - place.sourceHeight) / 2;
    }
    return place;
}

// One resampling pass from the part of the source shown into its rectangle of the black screen.
bool ScaleToScreen(const unsigned char* rgb, int width, int height, ScreenFit fit,
                   std::vector<unsigned char>* screen)
{
    FitGeometry place = PlaceOnScreen(width, height, fit);
    screen->assign(SCREEN_IMAGE_BYTES, 0);
    const int stride = SCREEN_WIDTH * 3;
    unsigned char* corner = screen->data() + size_t(place.top) * stride + size_t(place.left) * 3;
    int done = stbir_resize_region(
        rgb, width, height, width * 3, corner, place.width, place.height, stride, STBIR_TYPE_UINT8, 3,
        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
        STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, float(place.sourceLeft / width),
        float(place.sourceTop / height), float((place.sourceLeft + place.sourceWidth) / width),
        float((place.sourceTop + place.sourceHeight) / height));
    return done != 0;
}
