// RandR's screen resources, read and added to for the display-mode tests.
#include "harness/randr.h"

#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <string>

// A mode of the size with made-up timings (an Xvfb shows no picture), added
// to the first output.
bool AddDisplayMode(Display* display, int width, int height)
{
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    if (!resources || resources->noutput < 1) {
        XRRFreeScreenResources(resources);
        return false;
    }
    // Looks like "800x600". The mode points into this string rather than copying it, so the string
    // has to live until XRRCreateMode has been called.
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo mode;
    memset(&mode, 0, sizeof mode);
    mode.width = unsigned(width);
    mode.height = unsigned(height);
    // For 800x600 the sync runs from 840 to 968 of 1056 across and from 601 to 605 of 628 down,
    // keeping start < end < total.
    mode.hSyncStart = unsigned(width) + 40;
    mode.hSyncEnd = unsigned(width) + 168;
    mode.hTotal = unsigned(width) + 256;
    mode.vSyncStart = unsigned(height) + 1;
    mode.vSyncEnd = unsigned(height) + 5;
    mode.vTotal = unsigned(height) + 28;
    // Total pixels per frame times 60 frames a second: 1056 * 628 * 60 = 39790080. The cast comes
    // first so that the product is formed in unsigned long.
    mode.dotClock = (unsigned long)mode.hTotal * mode.vTotal * 60;
    mode.name = &name[0];
    mode.nameLength = unsigned(name.size());
    // This only makes the mode known to the server; no output offers it until it is added to one.
    RRMode added = XRRCreateMode(display, DefaultRootWindow(display), &mode);
    if (added) {
        XRRAddOutputMode(display, resources->outputs[0], added);
    }
    // Adding a mode has no reply to wait for, so this makes sure the server has handled it before
    // the caller goes on.
    XSync(display, False);
    XRRFreeScreenResources(resources);
    return added != 0;
}

// The first CRTC's mode, looked up among the screen's modes.
bool GetDisplayMode(Display* display, int* width, int* height)
{
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    if (!resources || resources->ncrtc < 1) {
        XRRFreeScreenResources(resources);
        return false;
    }
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    bool known = false;
    // The CRTC names its mode by id only. With no CRTC info, or an id not in the list (a CRTC
    // switched off has none), width and height stay untouched and the result is false.
    for (int index = 0; crtc && index < resources->nmode; ++index) {
        if (resources->modes[index].id == crtc->mode) {
            *width = int(resources->modes[index].width);
            *height = int(resources->modes[index].height);
            known = true;
        }
    }
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    return known;
}
