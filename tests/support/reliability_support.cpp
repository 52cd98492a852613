// The robustness tests' helpers: predictable screen fixtures, colour counts
// of captures, the torn-screen check and reference message boxes.
#include "tests/support/reliability_support.h"

#include <X11/keysym.h>
#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/win32.h"
#include "screen/screen_buffer.h"
#include "tests/support/e2e_support.h"
#include "tools/sample_data.h"

namespace fs = std::filesystem;

// Index [entry] picks the sample screen. The colours differ from one another by far more than
// IsNear's tolerance of 24 in at least one channel, so a pixel cannot count for two of them.
const Colour FIXTURE_ZERO[2] = {{{255, 0, 255}}, {{255, 255, 0}}};
const Colour FIXTURE_TOP[2] = {{{0, 255, 0}}, {{255, 128, 0}}};
const Colour FIXTURE_BOTTOM[2] = {{{0, 255, 255}}, {{128, 0, 255}}};
const Colour BLACK = {{0, 0, 0}};

static const char* const SCREEN_NAMES[2] = {"residenz", "taverne"};

std::string IndexFileOf(int entry)
{
    return std::string("data/") + SCREEN_NAMES[entry] + ".chk";
}

std::string ColourMapFileOf(int entry)
{
    return std::string("data/") + SCREEN_NAMES[entry] + ".cma";
}

// The entry is ignored: both screens share one index picture and differ only in their colour maps.
// No byte is 0, so colour-map entry 0 can appear only where index bytes are missing and read as
// zero.
std::vector<unsigned char> MakeFixtureIndexFile(int)
{
    std::vector<unsigned char> indices(SCREEN_PIXELS, 1);
    // The offset is the first pixel of row 240, so rows 0 to 239 keep index 1 and the rest get 2.
    std::fill(indices.begin() + FIXTURE_SPLIT_ROW * SCREEN_WIDTH, indices.end(), 2);
    return indices;
}

std::vector<unsigned char> MakeFixtureColourMap(int entry)
{
    // Unused entries are grey, a colour no expectation looks for.
    std::vector<unsigned char> colourMap(COLOUR_MAP_BYTES, 128);
    // The order must match the index file: slot 0 fills bytes 0 to 2, slot 1 (top) bytes 3 to 5,
    // slot 2 (bottom) bytes 6 to 8.
    const Colour* slots[3] = {&FIXTURE_ZERO[entry], &FIXTURE_TOP[entry], &FIXTURE_BOTTOM[entry]};
    for (int slot = 0; slot < 3; ++slot) {
        std::copy(slots[slot]->rgb, slots[slot]->rgb + 3, colourMap.begin() + 3 * slot);
    }
    return colourMap;
}

bool WriteFixtureScreen(const std::string& folder, int entry)
{
    // The colour map is written only if the index file succeeded, so after false the folder may
    // hold a new index file beside the old map.
    return WriteBytes(folder + "/" + IndexFileOf(entry), MakeFixtureIndexFile(entry)) &&
           WriteBytes(folder + "/" + ColourMapFileOf(entry), MakeFixtureColourMap(entry));
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::error_code ignored;
    // Clearing the path first lets a file take the place of a folder made by ReplaceWithFolder.
    // The error is dropped because a path that still cannot be opened leaves the stream failed,
    // and the result reports that.
    fs::remove_all(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool ReplaceWithFolder(const std::string& path)
{
    std::error_code failed;
    fs::remove_all(path, failed);
    // True only when a new directory was made: if the old one could not be removed,
    // create_directory finds it there and returns false.
    return fs::create_directory(path, failed);
}

// Near enough for a 5-6-5 screen's rounding, far from every other colour used.
static bool IsNear(const unsigned char* pixel, const unsigned char* colour)
{
    // Each channel is judged alone: 24 off in all three still matches, 25 off in one does not. A
    // 255 cut to five bits and padded with zeros comes back as 248, only 7 off.
    const int tolerance = 24;
    return abs(pixel[0] - colour[0]) <= tolerance && abs(pixel[1] - colour[1]) <= tolerance &&
           abs(pixel[2] - colour[2]) <= tolerance;
}

int CountColour(const CapturedImage& image, const Colour& colour)
{
    int count = 0;
    // Writing the bound as i + 2 keeps an empty capture from wrapping the unsigned size, and skips
    // an incomplete last triple.
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        count += IsNear(&image.rgb[i], colour.rgb) ? 1 : 0;
    }
    return count;
}

// True when the 200 x 150 patch in the middle of the capture is black
// but for a stray pixel or two.
static bool CentreIsBlack(const CapturedImage& image)
{
    int black = 0;
    int all = 0;
    for (int y = image.height / 2 - 75; y < image.height / 2 + 75; ++y) {
        for (int x = image.width / 2 - 100; x < image.width / 2 + 100; ++x) {
            // A capture smaller than the patch is judged on the part that exists; without this the
            // index would leave the buffer.
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                continue;
            }
            all += 1;
            black += IsNear(&image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3], BLACK.rgb) ? 1 : 0;
        }
    }
    // A full patch has 30000 pixels, of which 29700 must be near black. The all > 0 test refuses
    // an empty capture, which would otherwise pass as 0 >= 0.
    return all > 0 && black * 100 >= all * 99;
}

// The limits apply to each colour separately, not to a sum, and an empty list demands nothing.
// With any absent colour listed, absentPixels must be at least 1, since even a count of 0 fails a
// limit of 0.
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
    // Only colours are described, so a picture refused just for its centre shows counts that all
    // meet their limits.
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

bool WaitForPicture(Display* display, Window window, const PictureExpectation& expected,
                    int timeoutMs, std::string* last)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    CapturedImage image;
    *last = "no capture";
    while (std::chrono::steady_clock::now() < deadline) {
        // A failed capture keeps the text of the previous one, so *last describes the latest
        // capture that could be read and judged. After success it may still hold an earlier
        // mismatch.
        if (CaptureShown(display, window, &image)) {
            if (PictureMatches(image, expected)) {
                return true;
            }
            *last = DescribeCounts(image, expected);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A colour as a 5-6-5 key, the resolution both 16- and 24-bit captures share.
static int KeyOf(const unsigned char* rgb)
{
    // Red takes the top five bits, green the middle six, blue the low five, so keys run from 0 to
    // 65535. For example 255,128,0 gives 31 << 11 | 32 << 5 | 0 = 64512.
    return (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | (rgb[2] >> 3);
}

// For each 5-6-5 key: 1 or 2 when only the sample screen 0 or 1 uses that
// colour (and it is far from the cube's, white and black), else 0.
static const std::vector<unsigned char>& ExclusiveColours()
{
    // Built on the first call and kept, since it takes both sample screens and a pass over all
    // keys; a non-empty table means it is finished.
    static std::vector<unsigned char> owner;
    if (!owner.empty()) {
        return owner;
    }
    std::vector<unsigned char> used(65536, 0);
    std::vector<unsigned char> indices(SCREEN_PIXELS);
    std::vector<unsigned char> colourMap(COLOUR_MAP_BYTES);
    for (int entry = 0; entry < 2; ++entry) {
        MakeSampleScreen(entry, indices.data(), colourMap.data());
        for (unsigned char index : indices) {
            // Bit 0 marks screen 0 and bit 1 screen 1, so a shared colour ends as 3 and is passed
            // over below. Walking the indices rather than the map leaves out map colours that no
            // pixel uses.
            used[size_t(KeyOf(&colourMap[3 * index]))] |= (unsigned char)(1 << entry);
        }
    }
    const unsigned char others[6][3] = {{240, 190, 50}, {40, 70, 150}, {0, 0, 0},
                                        {200, 30, 30}, {255, 255, 255}, {128, 128, 128}};
    owner.assign(65536, 0);
    for (int key = 0; key < 65536; ++key) {
        if (used[size_t(key)] != 1 && used[size_t(key)] != 2) {
            continue;
        }
        // The key turned back into a colour has its lost low bits as zero: 240,190,50 would return
        // as 240,188,48, well inside IsNear's tolerance.
        unsigned char rgb[3] = {(unsigned char)((key >> 11) << 3), (unsigned char)(((key >> 5) & 63) << 2),
                                (unsigned char)((key & 31) << 3)};
        bool nearOther = false;
        for (const unsigned char* other : others) {
            nearOther = nearOther || IsNear(rgb, other);
        }
        // The stored 1 or 2 is the used bit itself, and ShowsMixedScreens uses it directly as an
        // index into its counts.
        owner[size_t(key)] = nearOther ? 0 : used[size_t(key)];
    }
    return owner;
}

bool ShowsMixedScreens(const CapturedImage& image)
{
    // Filtering at colour edges and on the cube makes a few stray pixels of
    // any colour; a torn screen shows whole rows of the other one.
    const int signaturePixels = 200;
    const int exclusivePixels = 4000;
    if (CountColour(image, Colour{{SAMPLE_SIGNATURE[0][0], SAMPLE_SIGNATURE[0][1], SAMPLE_SIGNATURE[0][2]}}) >= signaturePixels &&
        CountColour(image, Colour{{SAMPLE_SIGNATURE[1][0], SAMPLE_SIGNATURE[1][1], SAMPLE_SIGNATURE[1][2]}}) >= signaturePixels) {
        return true;
    }
    // The second test catches a tear whose strip holds too few signature pixels. Both screens must
    // reach the limit: 50000 exclusive pixels of one and 3999 of the other is not mixed.
    const std::vector<unsigned char>& owner = ExclusiveColours();
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        counts[owner[size_t(KeyOf(&image.rgb[i]))]] += 1;
    }
    return counts[1] >= exclusivePixels && counts[2] >= exclusivePixels;
}

// Two captures a moment apart that agree.
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs)
{
    Window box = FindWindowByTitle(display, caption, timeoutMs);
    if (!box) {
        return false;
    }
    CapturedImage previous;
    // The deadline starts afresh once the window is found, so the whole call can take about twice
    // timeoutMs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!CaptureShown(display, box, image)) {
            continue;
        }
        // The first capture has nothing to be compared with, hence the empty test. On false,
        // *image may hold a picture that had not settled.
        if (!previous.rgb.empty() && !CapturesDiffer(previous, *image)) {
            return true;
        }
        previous = *image;
    }
    return false;
}

bool CaptureReferenceBox(const std::string& displayName, const char* text, CapturedImage* image)
{
    const char* caption = "Reference";
    Display* display = OpenDriverDisplay(displayName.c_str());
    if (!display) {
        return false;
    }
    // A child of its own shows the box: the toolkit keeps a little state for
    // good once it has shown one, which is not this test's to free.
    pid_t child = fork();
    if (child == 0) {
        // Set before the box is shown, so the toolkit connects to the wanted server. The child
        // must leave the inherited display connection alone, as the parent goes on using it.
        setenv("DISPLAY", displayName.c_str(), 1);
        MessageBoxA(nullptr, text, caption, MB_OK);
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    if (child < 0) {
        XCloseDisplay(display);
        return false;
    }
    // A failed capture does not return at once, because the box must still be answered and the
    // child collected.
    bool captured = CaptureSettledWindow(display, caption, image, 20000);
    bool answered = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        Window shown = FindWindowByTitle(display, caption, 0);
        if (shown) {
            TapKeyOn(display, shown, XK_Return);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // waitpid gives 0 while the child runs and its pid once it has ended, which also reaps it.
        // Until then Return is sent again each round, in case a tap came too early.
        answered = waitpid(child, nullptr, WNOHANG) == child;
    }
    XCloseDisplay(display);
    // Only an unreaped child is killed, so the pid still belongs to it; the blocking wait then
    // leaves no zombie.
    if (!answered) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return captured && answered;
}

std::vector<unsigned char> MakeBitmapFile(int width, int height, int infoSize, long pixelBytes)
{
    // Rows are padded to four bytes: width 3 needs 72 bits, (72 + 31) / 32 * 4 = 12 bytes, three
    // of them padding. Negative sizes count by magnitude here but keep their sign in the header.
    long rowBytes = (long(width < 0 ? -width : width) * 24 + 31) / 32 * 4;
    long rows = height < 0 ? -long(height) : long(height);
    if (pixelBytes < 0) {
        pixelBytes = rowBytes * rows;
    }
    // The size field at offset 14 is always written, so infoSize plus pixelBytes must come to at
    // least 4.
    std::vector<unsigned char> file(size_t(14 + infoSize + pixelBytes), 0);
    // Bytes are placed low first by hand, as BMP requires, whatever the host's own byte order.
    auto put16 = [&](size_t at, unsigned value) {
        file[at] = (unsigned char)(value & 255);
        file[at + 1] = (unsigned char)((value >> 8) & 255);
    };
    auto put32 = [&](size_t at, uint32_t value) {
        put16(at, value & 0xffff);
        put16(at + 2, value >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    // This is the size actually built, so a short pixelBytes contradicts only the width and
    // height, not the file size.
    put32(2, uint32_t(file.size()));
    put32(10, uint32_t(14 + infoSize));
    put32(14, uint32_t(infoSize));
    // The core header has 16-bit sizes, the longer ones 32-bit sizes, which moves the plane and
    // bit counts. Other lengths get only their size field, and fields not set stay zero.
    if (infoSize == 12) {
        put16(18, unsigned(width) & 0xffff);
        put16(20, unsigned(height) & 0xffff);
        put16(22, 1);
        put16(24, 24);
    } else if (infoSize >= 40) {
        put32(18, uint32_t(width));
        put32(22, uint32_t(height));
        put16(26, 1);
        put16(28, 24);
    }
    // Mid-grey pixels: what the cube shows does not matter here.
    std::fill(file.begin() + 14 + infoSize, file.end(), 128);
    return file;
}

bool OpenSession(const char* screen, ProgramSession* session)
{
    // Set before the first step that can fail, so CloseSession does not meet a stale display
    // pointer after an early return.
    session->display = nullptr;
    session->run = ProgramRun{0, -1, ""};
    if (!StartXvfb(screen, &session->server, true)) {
        return false;
    }
    session->folder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, true);
    session->display = OpenDriverDisplay(session->server.name.c_str());
    if (session->display) {
        // A held key stays one key-down, however long the program takes.
        XAutoRepeatOff(session->display);
    }
    // False here still leaves the server running, and perhaps a folder or connection, so the
    // caller must call CloseSession in that case too.
    return !session->folder.empty() && session->display;
}

bool LaunchProgram(ProgramSession* session)
{
    return StartProgram(ORVESSA_BINARY, session->folder, session->server.name, &session->run);
}

void SettleWindow(ProgramSession* session, Window window)
{
    WaitUntilDrawing(session->display, window, 20000);
}

Window WaitForProgramWindow(ProgramSession* session)
{
    Window window = FindWindowByTitle(session->display, PROGRAM_TITLE, WINDOW_WAIT_MS);
    if (window) {
        SettleWindow(session, window);
    }
    // A nonzero result means the window was found; SettleWindow does not report whether it drew in
    // time.
    return window;
}

int ProgramExitStatus(ProgramSession* session)
{
    // After -2 the program is left running, and CloseSession ends it.
    return WaitForProgramExit(&session->run, EXIT_WAIT_MS) ? session->run.exitStatus : -2;
}

int EndWithEscape(ProgramSession* session, Window window)
{
    if (!PressKeyOn(session->display, window, XK_Escape)) {
        return -3;
    }
    int status = ProgramExitStatus(session);
    // Released after a timeout as well, so the key does not stay down on the server.
    ReleaseKey(session->display, XK_Escape);
    return status;
}

void CloseSession(ProgramSession* session)
{
    // The program goes first, while its server and folder still exist. Resetting display and
    // folder keeps a second call from closing the connection again or removing the old path.
    KillProgram(&session->run);
    if (session->display) {
        XCloseDisplay(session->display);
        session->display = nullptr;
    }
    StopXvfb(&session->server);
    RemoveFolder(session->folder);
    session->folder.clear();
}
