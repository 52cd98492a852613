// Message boxes read by their texts once they have finished drawing.
#include "tests/support/program/reference_box.h"

#include <string>

#include "harness/box_text.h"

// The harness's settled capture.
bool CaptureSettledWindow(Display* display, const char* caption, CapturedImage* image,
                          int timeoutMs)
{
    return CaptureSettledBox(display, caption, image, timeoutMs);
}

// Settled first, so that a box still drawing is not read half-done.
bool SettledBoxShowsText(Display* display, const char* caption, const char* text, int timeoutMs,
                         std::string* why)
{
    CapturedImage box;
    if (!CaptureSettledWindow(display, caption, &box, timeoutMs)) {
        *why = std::string("no settled box \"") + caption + "\"";
        return false;
    }
    return BoxShowsText(display, box, text, why);
}
