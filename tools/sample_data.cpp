// Draws the sample screens and the cube bitmap procedurally, so the tests
// and the build's data folder always have the same pictures.
#include "tools/sample_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/native_files.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"

// Colour-map slots shared by both screens.
enum : unsigned char {
    SLOT_BLACK = 0,
    SLOT_TOP_STRIPE = 1,
    SLOT_BOTTOM_STRIPE = 2,
    SLOT_SIGNATURE = 3,
};

// Fills count colour-map entries from first with a straight ramp from one
// colour to the other.
static void FillRamp(unsigned char* colourMap, int first, int count, const int from[3], const int to[3])
{
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            int value = from[c] + (to[c] - from[c]) * i / (count > 1 ? count - 1 : 1);
            colourMap[3 * (first + i) + c] = static_cast<unsigned char>(value);
        }
    }
}

static void SetColour(unsigned char* colourMap, int slot, const unsigned char rgb[3])
{
    memcpy(&colourMap[3 * slot], rgb, 3);
}

// The slots and the black outlines that both screens share: the stripes
// along the top and bottom edges, and the signature rectangle with a black
// rim around it. -1 when the pixel belongs to the scene itself.
static int SharedSlot(int x, int y)
{
    if (y < SAMPLE_STRIPE_ROWS) {
        return SLOT_TOP_STRIPE;
    }
    if (y >= SCREEN_HEIGHT - SAMPLE_STRIPE_ROWS) {
        return SLOT_BOTTOM_STRIPE;
    }
    if (x >= SAMPLE_SIGNATURE_LEFT && x <= SAMPLE_SIGNATURE_RIGHT && y >= SAMPLE_SIGNATURE_TOP &&
        y <= SAMPLE_SIGNATURE_BOTTOM) {
        return SLOT_SIGNATURE;
    }
    if (x >= SAMPLE_SIGNATURE_LEFT - 4 && x <= SAMPLE_SIGNATURE_RIGHT + 4 && y >= SAMPLE_SIGNATURE_TOP - 4 &&
        y <= SAMPLE_SIGNATURE_BOTTOM + 4) {
        return SLOT_BLACK;
    }
    return -1;
}

// Residenz slots: 4 sky, 68 lawn, 132 facade, 196 roof, 244 window glass.
static void MakeResidenzColours(unsigned char* colourMap)
{
    const int skyTop[3] = {30, 70, 170}, skyLow[3] = {190, 220, 250};
    const int lawnNear[3] = {70, 160, 50}, lawnFar[3] = {25, 85, 20};
    const int wallLit[3] = {235, 205, 150}, wallShade[3] = {165, 125, 85};
    const int roofTop[3] = {180, 60, 45}, roofEaves[3] = {100, 30, 25};
    const int glassDark[3] = {50, 70, 110}, glassLit[3] = {150, 185, 225};
    FillRamp(colourMap, 4, 64, skyTop, skyLow);
    FillRamp(colourMap, 68, 64, lawnNear, lawnFar);
    FillRamp(colourMap, 132, 64, wallLit, wallShade);
    FillRamp(colourMap, 196, 48, roofTop, roofEaves);
    FillRamp(colourMap, 244, 12, glassDark, glassLit);
}

// A window of the facade at (left, top), 60 x 60 with a 3-pixel black frame;
// -1 outside it.
static int WindowSlot(int x, int y, int left, int top)
{
    if (x < left || x >= left + 60 || y < top || y >= top + 60) {
        return -1;
    }
    if (x < left + 3 || x >= left + 57 || y < top + 3 || y >= top + 57) {
        return SLOT_BLACK;
    }
    return 244 + (x - left) * 12 / 60;
}

// A house front with a gabled red roof and eight windows, under a blue sky
// on a lawn; the signature is a banner over the door.
static int ResidenzSlot(int x, int y)
{
    int shared = SharedSlot(x, y);
    if (shared >= 0) {
        return shared;
    }
    if (y >= 70 && y < 170 && std::abs(x - 320) <= (y - 70) * 260 / 100) {
        return 196 + (y - 70) * 48 / 100;
    }
    if (x >= 80 && x < 560 && y >= 170 && y < 380) {
        if (x >= 290 && x < 350 && y >= 315) {
            return SLOT_BLACK;
        }
        const int lefts[4] = {100, 170, 410, 480};
        const int tops[2] = {200, 315};
        for (int column : lefts) {
            for (int row : tops) {
                int slot = WindowSlot(x, y, column, row);
                if (slot >= 0) {
                    return slot;
                }
            }
        }
        return 132 + (x - 80) * 64 / 480;
    }
    if (y >= 380) {
        return 68 + (y - 380) * 64 / 92;
    }
    return 4 + (y - 8) * 64 / 372;
}

// Taverne slots: 4 wall planks (4 tones x 16 shades), 68 floor tiles (stone
// and clay, 32 shades each), 132 counter front, 180 counter top, 196 barrel
// wood, 228 lamp glow.
static void MakeTaverneColours(unsigned char* colourMap)
{
    const int plankTones[4][3] = {{130, 80, 40}, {115, 70, 35}, {145, 90, 45}, {105, 62, 30}};
    for (int tone = 0; tone < 4; ++tone) {
        int darker[3];
        for (int c = 0; c < 3; ++c) {
            darker[c] = plankTones[tone][c] * 55 / 100;
        }
        FillRamp(colourMap, 4 + tone * 16, 16, plankTones[tone], darker);
    }
    const int stoneFar[3] = {90, 85, 80}, stoneNear[3] = {150, 140, 130};
    const int clayFar[3] = {110, 55, 35}, clayNear[3] = {170, 90, 60};
    const int counterDark[3] = {90, 50, 25}, counterLit[3] = {150, 95, 45};
    const int topDark[3] = {190, 140, 80}, topLit[3] = {230, 180, 110};
    const int barrelLit[3] = {175, 115, 55}, barrelDark[3] = {70, 40, 18};
    const int lampCore[3] = {255, 245, 190}, lampEdge[3] = {210, 130, 50};
    FillRamp(colourMap, 68, 32, stoneFar, stoneNear);
    FillRamp(colourMap, 100, 32, clayFar, clayNear);
    FillRamp(colourMap, 132, 48, counterDark, counterLit);
    FillRamp(colourMap, 180, 16, topDark, topLit);
    FillRamp(colourMap, 196, 32, barrelLit, barrelDark);
    FillRamp(colourMap, 228, 28, lampCore, lampEdge);
}

// A barrel seen end-on: shaded by the distance from its centre, with two
// black hoops; -1 outside it.
static int BarrelSlot(int x, int y, int centreX, int centreY, int radius)
{
    int dx = x - centreX, dy = y - centreY;
    int distance = static_cast<int>(std::sqrt(double(dx * dx + dy * dy)));
    if (distance >= radius) {
        return -1;
    }
    int hoop = std::abs(std::abs(dy) - radius / 2);
    if (hoop < 3 && std::abs(dx) > 4) {
        return SLOT_BLACK;
    }
    return 196 + distance * 32 / radius;
}

// A tavern room: plank wall, a hanging lamp, the counter on the left,
// barrels on the right, a tiled floor; the signature is a card table.
static int TaverneSlot(int x, int y)
{
    int shared = SharedSlot(x, y);
    if (shared >= 0) {
        return shared;
    }
    if ((x >= 250 && x < 260) || (x >= 380 && x < 390)) {
        if (y > SAMPLE_SIGNATURE_BOTTOM && y < 400) {
            return SLOT_BLACK;
        }
    }
    int lampX = x - 320, lampY = y - 70;
    int lampDistance = static_cast<int>(std::sqrt(double(lampX * lampX + lampY * lampY)));
    if (lampDistance < 50) {
        return 228 + lampDistance * 28 / 50;
    }
    if (x >= 318 && x < 322 && y < 70) {
        return SLOT_BLACK;
    }
    int barrel = BarrelSlot(x, y, 520, 390, 70);
    if (barrel < 0) {
        barrel = BarrelSlot(x, y, 590, 290, 45);
    }
    if (barrel >= 0) {
        return barrel;
    }
    if (x >= 10 && x < 230 && y >= 205 && y < 220) {
        return 180 + (x - 10) * 16 / 220;
    }
    if (x >= 20 && x < 220 && y >= 220 && y < 420) {
        return 132 + (x - 20) * 48 / 200;
    }
    if (y < 260) {
        if (x % 40 == 0) {
            return SLOT_BLACK;
        }
        return 4 + ((x / 40) % 4) * 16 + (y - 8) * 16 / 252;
    }
    int tile = ((x / 64) + (y - 260) / 32) & 1;
    return 68 + tile * 32 + (y - 260) * 32 / 212;
}

// Each screen of ScreenImageList's drawing: its colours and its pixels.
struct SampleDrawing {
    void (*makeColours)(unsigned char* colourMap);
    int (*slotAt)(int x, int y);
};

const SampleDrawing SAMPLE_DRAWINGS[] = {
    {MakeResidenzColours, ResidenzSlot},
    {MakeTaverneColours, TaverneSlot},
};
static_assert(sizeof SAMPLE_DRAWINGS / sizeof SAMPLE_DRAWINGS[0] == SCREEN_COUNT,
              "each screen of ScreenImageList has a sample drawing");

void MakeSampleScreenImage(int entry, unsigned char* indices, unsigned char* colourMap)
{
    const SampleDrawing& drawing = SAMPLE_DRAWINGS[entry];
    memset(colourMap, 0, COLOUR_MAP_BYTES);
    SetColour(colourMap, SLOT_TOP_STRIPE, SAMPLE_TOP_STRIPE);
    SetColour(colourMap, SLOT_BOTTOM_STRIPE, SAMPLE_BOTTOM_STRIPE);
    SetColour(colourMap, SLOT_SIGNATURE, SAMPLE_SIGNATURE[entry]);
    drawing.makeColours(colourMap);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            indices[y * SCREEN_WIDTH + x] = static_cast<unsigned char>(drawing.slotAt(x, y));
        }
    }
}

// True where the big "F" covers the checker.
static bool InLetterF(int x, int y)
{
    bool stem = x >= 80 && x < 112 && y >= 56 && y < 200;
    bool topBar = x >= 80 && x < 184 && y >= 56 && y < 88;
    bool middleBar = x >= 80 && x < 160 && y >= 112 && y < 144;
    return stem || topBar || middleBar;
}

void MakeSampleBitmap(unsigned char* rgb)
{
    const unsigned char gold[3] = {240, 190, 50};
    const unsigned char blue[3] = {40, 70, 150};
    const unsigned char black[3] = {0, 0, 0};
    for (int y = 0; y < SAMPLE_BITMAP_SIZE; ++y) {
        for (int x = 0; x < SAMPLE_BITMAP_SIZE; ++x) {
            const unsigned char* colour = ((x / 32 + y / 32) & 1) ? blue : gold;
            if (InLetterF(x, y)) {
                colour = black;
            }
            int edge = SAMPLE_BITMAP_BORDER;
            if (x < edge || y < edge || x >= SAMPLE_BITMAP_SIZE - edge || y >= SAMPLE_BITMAP_SIZE - edge) {
                colour = SAMPLE_BITMAP_BORDER_COLOUR;
            }
            memcpy(&rgb[3 * (y * SAMPLE_BITMAP_SIZE + x)], colour, 3);
        }
    }
}

static void PutLittleEndian(std::vector<unsigned char>* file, unsigned long value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        file->push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
    }
}

// File header and BITMAPINFOHEADER, then the rows bottom-up in blue, green,
// red order; a 256-pixel row is 768 bytes, already a multiple of four.
std::vector<unsigned char> MakeSampleBitmapFile()
{
    const int size = SAMPLE_BITMAP_SIZE;
    const unsigned long pixelBytes = size_t(size) * size * 3;
    std::vector<unsigned char> rgb(pixelBytes);
    MakeSampleBitmap(rgb.data());
    std::vector<unsigned char> file;
    file.push_back('B');
    file.push_back('M');
    PutLittleEndian(&file, 14 + 40 + pixelBytes, 4);
    PutLittleEndian(&file, 0, 4);
    PutLittleEndian(&file, 14 + 40, 4);
    PutLittleEndian(&file, 40, 4);
    PutLittleEndian(&file, size, 4);
    PutLittleEndian(&file, size, 4);
    PutLittleEndian(&file, 1, 2);
    PutLittleEndian(&file, 24, 2);
    PutLittleEndian(&file, 0, 4);
    PutLittleEndian(&file, pixelBytes, 4);
    PutLittleEndian(&file, 2835, 4);
    PutLittleEndian(&file, 2835, 4);
    PutLittleEndian(&file, 0, 4);
    PutLittleEndian(&file, 0, 4);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const unsigned char* pixel = &rgb[3 * (size_t(y) * size + x)];
            file.push_back(pixel[2]);
            file.push_back(pixel[1]);
            file.push_back(pixel[0]);
        }
    }
    return file;
}

static bool WriteWholeFile(const std::string& path, const unsigned char* data, size_t size)
{
    FILE* file = OpenNativeStream(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

// mkdir -p, tolerating folders that exist, with either system's separators.
// The name is UTF-8 (u8path), which a path made from a plain string is not
// on Windows.
static bool MakeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::u8path(path);
    std::filesystem::create_directories(folder, error);
    return !error && std::filesystem::is_directory(folder, error);
}

bool WriteSampleDataFolder(const char* folder)
{
    std::string base(folder);
    if (!MakeFolders(base)) {
        return false;
    }
    std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        MakeSampleScreenImage(entry, indices.data(), colourMap.data());
        const ScreenImageFiles& files = ScreenImageList[entry];
        if (!WriteWholeFile(base + "/" + DataFileName(files.indexFile), indices.data(), indices.size()) ||
            !WriteWholeFile(base + "/" + DataFileName(files.colourMapFile), colourMap.data(),
                            colourMap.size())) {
            return false;
        }
    }
    std::vector<unsigned char> bitmap = MakeSampleBitmapFile();
    return WriteWholeFile(base + "/" + DataFileName(CUBE_BITMAP_PATH), bitmap.data(), bitmap.size());
}
