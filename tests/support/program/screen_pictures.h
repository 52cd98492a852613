// Reading what the program shows in a capture: which sample screen, whether
// a fixture screen's colours are there as predicted, and whether the screen
// quad is torn between two images.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <vector>

#include "harness/capture.h"

// Near enough for a 5-6-5 screen's rounding, far from every other colour
// the tests look for.
constexpr int SCREEN_COLOUR_TOLERANCE = 24;

// Which screen image a capture shows, by the sample screens' signature
// colours: its entry in ScreenImageList (0 residenz, 1 taverne),
// SCREEN_WHITE the white start-up quad, SCREEN_NONE when none is visible
// (the quad swung out of the window). The two are negative, so that no
// entry can ever be taken for them.
constexpr int SCREEN_NONE = -1;
constexpr int SCREEN_WHITE = -2;
int ShownScreenImage(const CapturedImage& image);
// Polls captures of the window until one shows the screen image, within timeoutMs.
bool WaitForScreenImage(Display* display, Window window, int screen, int timeoutMs);

// An RGB colour a capture is searched for.
struct Colour {
    unsigned char rgb[3];
};
extern const Colour BLACK;

// Pixels of the capture within SCREEN_COLOUR_TOLERANCE of the colour.
int CountColour(const CapturedImage& image, const Colour& colour);

// What a capture must show: each present colour on at least presentPixels
// pixels, each absent colour on fewer than absentPixels; with blackCentre,
// a black patch round the middle of the capture, where the cube always
// shows unless the screen quad covers it.
struct PictureExpectation {
    std::vector<Colour> present;
    std::vector<Colour> absent;
    int presentPixels;
    int absentPixels;
    bool blackCentre;
};
bool PictureMatches(const CapturedImage& image, const PictureExpectation& expected);
// Polls captures until one matches, within timeoutMs; describes the last
// capture's counts in *last for a failure's message.
bool WaitForPicture(Display* display, Window window, const PictureExpectation& expected,
                    int timeoutMs, std::string* last);

// True when a capture of the sample screens shows parts of both at once:
// both signature colours, or a large share of colours only one screen uses
// next to a large share of the other's.
bool ShowsMixedScreens(const CapturedImage& image);
