// Message-box texts read from captures, against lines drawn by the harness
// itself through the X server.
#include "harness/box_text.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness/x11_windows.h"

// The font patterns the toolkit's X11 boxes ask the server for: a font set
// where the locale allows, else a single ISO 8859-1 font. The server picks
// the same font for a pattern whoever asks.
static const char* const BOX_FONT_SET_PATTERN = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
static const char* const BOX_FONT_PATTERN = "-*-*-medium-r-normal--0-120-*-*-p-0-iso8859-1";
// A channel this far from the box's background is ink (text, button, border).
static const int INK_THRESHOLD = 60;

// 1 where something is drawn.
struct InkMask {
    int width;
    int height;
    std::vector<unsigned char> ink;
};

// Two captures a moment apart that agree.
bool CaptureSettledBox(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs)
{
    Window box = FindWindowByTitle(display, caption, timeoutMs);
    if (!box) {
        return false;
    }
    CapturedImage previous;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!CaptureWindow(display, box, image)) {
            continue;
        }
        if (!previous.rgb.empty() && !CapturesDiffer(previous, *image)) {
            return true;
        }
        previous = *image;
    }
    return false;
}

// The font the toolkit's box gets for its text: a font set, or the single
// font where no font set can be had (one of the two is set).
struct BoxFont {
    XFontSet fontSet;
    XFontStruct* font;
};

// A line's logical extent in the box font.
struct LineExtent {
    int width;
    int ascent;
    int height;
};

// Room around the drawn line, so that no glyph touches the pixmap's edge.
static const int LINE_MARGIN = 8;

// The box's font as the toolkit asks for it; false when the server has neither.
static bool OpenBoxFont(Display* display, BoxFont* font)
{
    char** missing = nullptr;
    int missingCount = 0;
    char* defaultText = nullptr;
    font->fontSet = XCreateFontSet(display, BOX_FONT_SET_PATTERN, &missing, &missingCount, &defaultText);
    if (missing) {
        XFreeStringList(missing);
    }
    font->font = font->fontSet ? nullptr : XLoadQueryFont(display, BOX_FONT_PATTERN);
    return font->fontSet || font->font;
}

static void CloseBoxFont(Display* display, BoxFont* font)
{
    if (font->fontSet) {
        XFreeFontSet(display, font->fontSet);
    } else if (font->font) {
        XFreeFont(display, font->font);
    }
}

static LineExtent MeasureLine(const BoxFont& font, const std::string& line)
{
    int length = int(line.size());
    if (font.fontSet) {
        XRectangle ink;
        XRectangle logical;
        XmbTextExtents(font.fontSet, line.c_str(), length, &ink, &logical);
        return {logical.width, -logical.y, logical.height};
    }
    return {XTextWidth(font.font, line.c_str(), length), font.font->ascent,
            font.font->ascent + font.font->descent};
}

// The line drawn white on black into a pixmap of the server's, with the
// margin all round, read back; null when it cannot be read.
static XImage* RenderLine(Display* display, const BoxFont& font, const std::string& line,
                          const LineExtent& extent)
{
    int screen = DefaultScreen(display);
    unsigned width = unsigned(extent.width + 2 * LINE_MARGIN);
    unsigned height = unsigned(extent.height + 2 * LINE_MARGIN);
    Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), width, height,
                                  unsigned(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, width, height);
    XSetForeground(display, gc, WhitePixel(display, screen));
    int baseline = LINE_MARGIN + extent.ascent;
    if (font.fontSet) {
        XmbDrawString(display, pixmap, font.fontSet, gc, LINE_MARGIN, baseline, line.c_str(), int(line.size()));
    } else {
        XSetFont(display, gc, font.font->fid);
        XDrawString(display, pixmap, gc, LINE_MARGIN, baseline, line.c_str(), int(line.size()));
    }
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return image;
}

// The pixels of the image that are not the background, cut to the
// rectangle they cover; empty when there are none.
static InkMask CropInk(XImage* image, unsigned long background)
{
    InkMask mask = {0, 0, {}};
    int left = image->width;
    int top = image->height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (XGetPixel(image, x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return mask;
    }
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.ink.resize(size_t(mask.width) * size_t(mask.height));
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            mask.ink[size_t(y) * size_t(mask.width) + size_t(x)] =
                XGetPixel(image, x + left, y + top) != background ? 1 : 0;
        }
    }
    return mask;
}

// The line drawn white on black by the server in the box's font, cut to
// the pixels the glyphs cover. Empty when no font could be had.
static InkMask DrawLine(Display* display, const std::string& line)
{
    InkMask mask = {0, 0, {}};
    // The toolkit takes the environment's locale for its font set; so do we.
    std::string previousLocale = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "");
    BoxFont font = {nullptr, nullptr};
    if (OpenBoxFont(display, &font)) {
        XImage* image = RenderLine(display, font, line, MeasureLine(font, line));
        if (image) {
            mask = CropInk(image, BlackPixel(display, DefaultScreen(display)));
            XDestroyImage(image);
        }
        CloseBoxFont(display, &font);
    }
    setlocale(LC_ALL, previousLocale.c_str());
    return mask;
}

// The box's ink: whatever differs clearly from its most common colour.
static InkMask InkOfCapture(const CapturedImage& image)
{
    std::map<int, int> counts;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        counts[image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]] += 1;
    }
    int background = 0;
    int most = 0;
    for (const auto& entry : counts) {
        if (entry.second > most) {
            most = entry.second;
            background = entry.first;
        }
    }
    const int channels[3] = {background >> 16, (background >> 8) & 255, background & 255};
    InkMask mask = {image.width, image.height,
                    std::vector<unsigned char>(size_t(image.width) * size_t(image.height), 0)};
    for (size_t n = 0; n < mask.ink.size(); ++n) {
        for (int c = 0; c < 3; ++c) {
            if (abs(int(image.rgb[3 * n + size_t(c)]) - channels[c]) > INK_THRESHOLD) {
                mask.ink[n] = 1;
            }
        }
    }
    return mask;
}

// Whether the line's ink lies in the box exactly at (left, top).
static bool LineAt(const InkMask& box, const InkMask& line, int left, int top)
{
    for (int y = 0; y < line.height; ++y) {
        const unsigned char* boxRow = &box.ink[size_t(y + top) * size_t(box.width) + size_t(left)];
        const unsigned char* lineRow = &line.ink[size_t(y) * size_t(line.width)];
        for (int x = 0; x < line.width; ++x) {
            if (boxRow[x] != lineRow[x]) {
                return false;
            }
        }
    }
    return true;
}

// The first row, at or below fromRow, where the line lies somewhere; -1 if none.
static int FindLine(const InkMask& box, const InkMask& line, int fromRow)
{
    for (int top = fromRow; top + line.height <= box.height; ++top) {
        for (int left = 0; left + line.width <= box.width; ++left) {
            if (LineAt(box, line, left, top)) {
                return top;
            }
        }
    }
    return -1;
}

// Line by line, top to bottom.
bool BoxShowsText(Display* display, const CapturedImage& box, const char* text, std::string* why)
{
    InkMask boxInk = InkOfCapture(box);
    std::string all = text;
    int fromRow = 0;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        InkMask lineInk = DrawLine(display, line);
        if (lineInk.ink.empty()) {
            *why = "no font for \"" + line + "\"";
            return false;
        }
        int row = FindLine(boxInk, lineInk, fromRow);
        if (row < 0) {
            *why = "the box does not show \"" + line + "\"";
            return false;
        }
        fromRow = row + 1;
    }
    return true;
}

