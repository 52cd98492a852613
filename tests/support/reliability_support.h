// Helpers for the robustness tests of the real program: screen fixtures
// whose pictures are easy to predict under the zero-fill rule, reading which
// colours a capture shows, telling a torn (mixed) screen apart from a whole
// one, and reference message boxes to compare the program's boxes with.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "harness/xvfb.h"
#include "harness/x11_driver.h"

// An RGB colour a capture is searched for.
struct Colour {
    unsigned char rgb[3];
};

// The fixture screens: entry 0 shows its TOP colour in rows 0..239 and its
// BOTTOM colour in rows 240..479 through colour-map entries 1 and 2, and
// keeps a colour of its own in entry 0, which only missing index bytes pick.
// Entry 1 does the same in three other colours. None of them lies near the
// cube bitmap's colours, white or black.
extern const Colour FIXTURE_ZERO[2];
extern const Colour FIXTURE_TOP[2];
extern const Colour FIXTURE_BOTTOM[2];
extern const Colour BLACK;
constexpr int FIXTURE_SPLIT_ROW = 240;

std::vector<unsigned char> MakeFixtureIndexFile(int entry);
std::vector<unsigned char> MakeFixtureColourMap(int entry);
// Writes the fixture pair of entry over the data folder's files of that entry.
bool WriteFixtureScreen(const std::string& folder, int entry);

// The data folder's file names of a screen entry, relative to a sample folder.
std::string IndexFileOf(int entry);
std::string ColourMapFileOf(int entry);

// Replaces whatever is at path with the bytes (a file), or with an empty folder.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool ReplaceWithFolder(const std::string& path);

// Pixels of the capture within a small tolerance of the colour (5-6-5 screens included).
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

// Waits for a window titled caption and captures it once two captures in a
// row agree (the box has finished drawing).
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs);
// Shows a box of the program's own kind (MessageBoxA, MB_OK) with the text on
// the display from this process, captures it and answers it. The program's
// boxes draw only their text and button, so equal captures mean equal texts.
bool CaptureReferenceBox(const std::string& displayName, const char* text, CapturedImage* image);

// A Windows BMP file: 14-byte file header, an info header of infoSize bytes
// (40 or another length; 12 writes a core header), 24 bits per pixel, and
// pixelBytes bytes of pixel data (the full padded rows when negative).
std::vector<unsigned char> MakeBitmapFile(int width, int height, int infoSize, long pixelBytes);

// One program run in a private Xvfb and sample folder, for the tests' fixtures.
struct ProgramSession {
    XvfbServer server;
    std::string folder;
    Display* display;
    ProgramRun run;
};

// Generous bounds: a sanitizer build on a loaded machine is slow, and every
// wait ends early on its condition.
constexpr int WINDOW_WAIT_MS = 30000;
constexpr int PICTURE_WAIT_MS = 20000;
constexpr int EXIT_WAIT_MS = 30000;

// An Xvfb of the screen (also this process's DISPLAY) with auto-repeat off,
// and a fresh sample folder. False when either could not be had.
bool OpenSession(const char* screen, ProgramSession* session);
// Starts the program in the session's folder.
bool LaunchProgram(ProgramSession* session);
// The program's window once it draws; 0 if none.
Window WaitForProgramWindow(ProgramSession* session);
// Waits until a new window of the program draws (and so takes keys).
void SettleWindow(ProgramSession* session, Window window);
// The exit status once the program has ended, -2 when it did not end in time.
int ProgramExitStatus(ProgramSession* session);
// Holds Escape on the window until the program has ended; its exit status.
int EndWithEscape(ProgramSession* session, Window window);
// Ends whatever still runs and removes the folder.
void CloseSession(ProgramSession* session);
