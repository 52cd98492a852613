// Telling the screen images apart in captures.
#include "tests/support/program/screen_pictures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "harness/colours.h"
#include "screen/screen_buffer.h"
#include "tools/sample_data.h"

const Colour BLACK = {{0, 0, 0}};

// How often the waits below look again.
static const std::chrono::milliseconds pollInterval(20);

// The harness's count with the tests' one tolerance.
int CountColour(const CapturedImage& image, const Colour& colour)
{
    return CountColour(image, colour.rgb, SCREEN_COLOUR_TOLERANCE);
}

// The first sample screen whose signature shows enough, else white or none.
int ShownScreenImage(const CapturedImage& image)
{
    // A few hundred pixels of a 160 x 120 patch: enough to be sure, little
    // enough to count while most of the quad has swung out of the window.
    const int signatureCount = 400;
    const int whiteCount = 4000;
    const unsigned char white[3] = {255, 255, 255};
    for (int screen = 0; screen < SCREEN_COUNT; ++screen) {
        if (CountColour(image, SAMPLE_SIGNATURE[screen], SCREEN_COLOUR_TOLERANCE) >= signatureCount) {
            return screen;
        }
    }
    return CountColour(image, white, SCREEN_COLOUR_TOLERANCE) >= whiteCount ? SCREEN_WHITE
                                                                           : SCREEN_NONE;
}

// Captures until one shows the screen or the time is up.
bool WaitForScreenImage(Display* display, Window window, int screen, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    CapturedImage image;
    while (std::chrono::steady_clock::now() < deadline) {
        if (CaptureWindow(display, window, &image) && ShownScreenImage(image) == screen) {
            return true;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return false;
}

// True when the 200 x 150 patch in the middle of the capture is black
// but for a stray pixel or two.
static bool CentreIsBlack(const CapturedImage& image)
{
    int black = 0;
    int all = 0;
    for (int y = image.height / 2 - 75; y < image.height / 2 + 75; ++y) {
        for (int x = image.width / 2 - 100; x < image.width / 2 + 100; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                continue;
            }
            all += 1;
            const unsigned char* pixel = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            black += IsNearColour(pixel, BLACK.rgb, SCREEN_COLOUR_TOLERANCE) ? 1 : 0;
        }
    }
    return all > 0 && black * 100 >= all * 99;
}

// Every condition of the expectation in turn.
bool PictureMatches(const CapturedImage& image, const PictureExpectation& expected)
{
    if (expected.blackCentre && !CentreIsBlack(image)) {
        return false;
    }
    for (const Colour& colour : expected.present) {
        if (CountColour(image, colour) < expected.presentPixels) {
            return false;
        }
    }
    for (const Colour& colour : expected.absent) {
        if (CountColour(image, colour) >= expected.absentPixels) {
            return false;
        }
    }
    return true;
}

// The counts of every colour named in the expectation, for a failure message.
static std::string DescribeCounts(const CapturedImage& image, const PictureExpectation& expected)
{
    std::string text;
    char part[64];
    for (const Colour& colour : expected.present) {
        snprintf(part, sizeof part, "present %d,%d,%d: %d; ", colour.rgb[0], colour.rgb[1],
                 colour.rgb[2], CountColour(image, colour));
        text += part;
    }
    for (const Colour& colour : expected.absent) {
        snprintf(part, sizeof part, "absent %d,%d,%d: %d; ", colour.rgb[0], colour.rgb[1],
                 colour.rgb[2], CountColour(image, colour));
        text += part;
    }
    return text;
}

// Captures until one matches, keeping the last one's counts.
bool WaitForPicture(Display* display, Window window, const PictureExpectation& expected,
                    int timeoutMs, std::string* last)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    CapturedImage image;
    *last = "no capture";
    while (std::chrono::steady_clock::now() < deadline) {
        if (CaptureWindow(display, window, &image)) {
            if (PictureMatches(image, expected)) {
                return true;
            }
            *last = DescribeCounts(image, expected);
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return false;
}

// A colour as a 5-6-5 key, the resolution both 16- and 24-bit captures share.
static int KeyOf(const unsigned char* rgb)
{
    return (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | (rgb[2] >> 3);
}

// A 5-6-5 key's owner: no screen, or more than one.
constexpr int NO_OWNER = -1;

// For each 5-6-5 key: the sample screen's entry when only that screen uses
// the colour (and it is far from the cube's, white and black), else NO_OWNER.
static const std::vector<int>& ExclusiveColours()
{
    static std::vector<int> owner;
    if (!owner.empty()) {
        return owner;
    }
    const int shared = SCREEN_COUNT;
    std::vector<int> used(65536, NO_OWNER);
    std::vector<unsigned char> indices(SCREEN_PIXELS);
    std::vector<unsigned char> colourMap(COLOUR_MAP_BYTES);
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        MakeSampleScreenImage(entry, indices.data(), colourMap.data());
        for (unsigned char index : indices) {
            int& user = used[size_t(KeyOf(&colourMap[3 * index]))];
            user = user == NO_OWNER || user == entry ? entry : shared;
        }
    }
    const unsigned char others[6][3] = {{240, 190, 50}, {40, 70, 150}, {0, 0, 0},
                                        {200, 30, 30}, {255, 255, 255}, {128, 128, 128}};
    owner.assign(65536, NO_OWNER);
    for (int key = 0; key < 65536; ++key) {
        if (used[size_t(key)] == NO_OWNER || used[size_t(key)] == shared) {
            continue;
        }
        unsigned char rgb[3] = {(unsigned char)((key >> 11) << 3), (unsigned char)(((key >> 5) & 63) << 2),
                                (unsigned char)((key & 31) << 3)};
        bool nearOther = false;
        for (const unsigned char* other : others) {
            nearOther = nearOther || IsNearColour(rgb, other, SCREEN_COLOUR_TOLERANCE);
        }
        owner[size_t(key)] = nearOther ? NO_OWNER : used[size_t(key)];
    }
    return owner;
}

// Two screens' signatures at once, or whole rows of colours each only one
// of two screens has.
bool ShowsMixedScreens(const CapturedImage& image)
{
    // Filtering at colour edges and on the cube makes a few stray pixels of
    // any colour; a torn screen shows whole rows of the other one.
    const int signaturePixels = 200;
    const int exclusivePixels = 4000;
    int signatures = 0;
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        signatures += CountColour(image, SAMPLE_SIGNATURE[entry], SCREEN_COLOUR_TOLERANCE) >= signaturePixels;
    }
    if (signatures >= 2) {
        return true;
    }
    const std::vector<int>& owner = ExclusiveColours();
    std::vector<int> counts(SCREEN_COUNT, 0);
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        int entry = owner[size_t(KeyOf(&image.rgb[i]))];
        if (entry != NO_OWNER) {
            counts[size_t(entry)] += 1;
        }
    }
    return std::count_if(counts.begin(), counts.end(), [](int count) { return count >= exclusivePixels; }) >= 2;
}
