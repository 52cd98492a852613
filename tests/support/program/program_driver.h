// The end-to-end scenarios' driver: start the program on a desktop, wait for
// its window, learn and read its boxes, close it. Two programs implement it
// (the link chooses one): the Linux program in Xvfb or under XWayland
// (tests/e2e/linux_driver.cpp) and the Windows program under Wine
// (tests/wine/wine_driver.cpp). What differs between them and the scenarios
// must know is stated once, in PROGRAM.
#pragma once

#include "tests/support/program/program_session.h"

#include <string>
#include <vector>

#include "harness/capture.h"
#include "harness/weston.h"

// The desktops the scenarios run on.
enum class Desktop {
    BareServer,  // an Xvfb alone: no one frames, places or focuses windows
    Openbox,     // an Xvfb with a window manager, as most X desktops have
    Depth16,     // a bare Xvfb of 16 colour bits, the depth the program asks for
    XWayland,    // weston's headless desktop, the program an X client of its XWayland
};

// What one program does differently, as rows of the table state it.
struct ProgramTraits {
    const char* name;
    // The desktops it runs on, in the order the table lists them.
    Desktop desktops[4];
    int desktopCount;
    // The X window of an 800 x 600 windowed client, frame included where the
    // program draws its own (Wine does), on a screen larger than that.
    int windowedWidth;
    int windowedHeight;
    // The key that answers No in a Yes/No box (the toolkit's box takes
    // Escape; Win32's has no Escape answer, its No button's key is N).
    unsigned long noKey;
    // Whether its fullscreen window asks window managers for no decorations
    // (Wine marks every WS_POPUP window so; the toolkit's fullscreen window
    // needs no such mark).
    bool fullscreenAsksForNoDecorations;
};

extern const ProgramTraits PROGRAM;

const char* DesktopName(Desktop desktop);
// A row is named, not dumped as bytes.
void PrintTo(Desktop desktop, std::ostream* out);

// A message box the program will show, as the driver needs to know it before
// the program runs (Wine's boxes are compared with reference boxes drawn
// under Wine beforehand).
struct KnownBox {
    std::string caption;
    std::string text;
    CapturedImage reference;  // Wine only
};

struct DrivenProgram {
    ProgramSession session;
    Desktop desktop;
    WestonRun weston;  // under XWayland
    std::vector<KnownBox> boxes;
};

// The desktop with a fresh sample folder (without the cube bitmap when
// withBitmap is false); screen is the Xvfb's "WIDTHxHEIGHTxDEPTH" (a 16-bit
// desktop takes the depth, XWayland its own 1024 x 768 x 24). The program
// does not run yet. False, with the cause in the test's output, on failure.
bool OpenDesktop(DrivenProgram* program, Desktop desktop, const char* screen, bool withBitmap = true);
// Tells the driver of a box before the program starts; type is Win32's flags.
bool KnowBox(DrivenProgram* program, const char* caption, unsigned type, const char* text);
// Starts the program as a user does, in its data folder: with no arguments
// unless some are given.
bool Launch(DrivenProgram* program, const std::vector<std::string>& arguments = {});
// The program's window once it draws and has the keyboard; 0 if not.
Window ReadyWindow(DrivenProgram* program);
// A new window of the program (after a switch) once it draws and has the keyboard.
bool SettleNewWindow(DrivenProgram* program, Window window);
// Whether the box of that caption, once drawn, shows the text it was known
// by; *why says what was wrong.
bool BoxShowsKnownText(DrivenProgram* program, const char* caption, std::string* why);
// The close button: the window manager's where there is one that closes on
// request, else the close request a window manager sends.
bool RequestClose(DrivenProgram* program, Window window);
// Ends whatever still runs and removes what the desktop made.
void CloseDesktop(DrivenProgram* program);
// Starts the program in folder on a display no X server listens on, with
// the arguments given.
bool LaunchWithoutDisplay(const std::string& folder, const std::string& display, ProgramRun* run,
                          const std::vector<std::string>& arguments = {});
// A path of this side's file system as the program names it (under Wine:
// Z:\ and backslashes).
std::string ProgramPathOf(const std::string& path);
// What the program's line after a missing cube bitmap says of sample data:
// this build's sample folder and the program that is run.
std::string SampleHintOfProgram();

// Box flags as Win32 has them, for KnowBox.
constexpr unsigned BOX_OK = 0x0;
constexpr unsigned BOX_YES_NO = 0x4;
constexpr unsigned BOX_STOP = 0x10;
constexpr unsigned BOX_EXCLAMATION = 0x30;
