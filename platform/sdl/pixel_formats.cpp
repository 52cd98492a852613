// ChoosePixelFormat and SetPixelFormat over the display's GLX frame-buffer
// configurations, read in one place; format numbers count them from 1.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include "platform/sdl/pixel_formats.h"

#include <GL/glx.h>

#include <unordered_set>
#include <vector>

#include "seams/faults.h"
#include "platform/sdl/sdl_video.h"

// How far an offer overshoots the request, or -1 when it falls short.
static int OfferExcess(const PixelFormatOffer& offer, const PIXELFORMATDESCRIPTOR& request)
{
    if (!offer.windowRgba || ((request.dwFlags & PFD_DOUBLEBUFFER) && !offer.doubleBuffered)) {
        return -1;
    }
    if (offer.colour < request.cColorBits || offer.depth < request.cDepthBits ||
        offer.stencil < request.cStencilBits || offer.alpha < request.cAlphaBits) {
        return -1;
    }
    return (offer.colour - request.cColorBits) * 4 + (offer.depth - request.cDepthBits) * 2 +
           (offer.stencil - request.cStencilBits) + (offer.doubleBuffered ? 0 : 1);
}

int ChooseClosestFormat(const PixelFormatOffer* offers, size_t count,
                        const PIXELFORMATDESCRIPTOR& request)
{
    if (request.iPixelType != PFD_TYPE_RGBA || !(request.dwFlags & PFD_SUPPORT_OPENGL)) {
        return 0;
    }
    int best = 0;
    int bestExcess = -1;
    for (size_t index = 0; index < count; ++index) {
        int excess = OfferExcess(offers[index], request);
        if (excess >= 0 && (bestExcess < 0 || excess < bestExcess)) {
            best = int(index) + 1;
            bestExcess = excess;
        }
    }
    return best;
}

// One attribute of a GLX configuration, 0 when it cannot be read.
static int ConfigValue(Display* display, GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// One GLX configuration as a pixel-format offer. Each attribute read costs
// the driver a walk over all its configurations (it checks the handle
// first), so only what is needed is read: nothing more of a configuration
// that cannot be used, not again what GLX's own choice has established
// (knownUsable), and the channel sizes only where a format is being set
// (withChannels), since the choice goes by the buffer sizes alone.
static PixelFormatOffer ReadFormatOffer(Display* display, GLXFBConfig config, bool knownUsable,
                                        bool withChannels)
{
    PixelFormatOffer offer = {};
    offer.windowRgba = ConfigValue(display, config, GLX_VISUAL_ID) != 0 &&
                       (knownUsable ||
                        ((ConfigValue(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) &&
                         (ConfigValue(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
                         ConfigValue(display, config, GLX_X_RENDERABLE)));
    if (!offer.windowRgba) {
        return offer;
    }
    offer.doubleBuffered = ConfigValue(display, config, GLX_DOUBLEBUFFER) != 0;
    offer.colour = ConfigValue(display, config, GLX_BUFFER_SIZE);
    offer.alpha = ConfigValue(display, config, GLX_ALPHA_SIZE);
    offer.depth = ConfigValue(display, config, GLX_DEPTH_SIZE);
    offer.stencil = ConfigValue(display, config, GLX_STENCIL_SIZE);
    if (withChannels) {
        offer.red = ConfigValue(display, config, GLX_RED_SIZE);
        offer.green = ConfigValue(display, config, GLX_GREEN_SIZE);
        offer.blue = ConfigValue(display, config, GLX_BLUE_SIZE);
    }
    return offer;
}

// Every configuration of the list as an offer, in its order, for a choice
// that meets the request. GLX's own choice of the configurations that meet
// it (mono, main-layer, opaque, for RGBA windows, with at least the bits
// asked, double-buffered if asked) comes back as the same handles, so only
// those are read; the rest stay offers that fall short, as they would when
// read. Where a driver's handles do not match, all are read.
static void ReadAllFormatOffers(Display* display, GLXFBConfig* configs, int count,
                                const PIXELFORMATDESCRIPTOR& request,
                                std::vector<PixelFormatOffer>* offers)
{
    const int meetingRequest[] = {
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_RENDERABLE, True,
        GLX_BUFFER_SIZE, request.cColorBits, GLX_DEPTH_SIZE, request.cDepthBits,
        GLX_STENCIL_SIZE, request.cStencilBits, GLX_ALPHA_SIZE, request.cAlphaBits,
        GLX_DOUBLEBUFFER, (request.dwFlags & PFD_DOUBLEBUFFER) ? True : int(GLX_DONT_CARE), None};
    int meetingCount = 0;
    GLXFBConfig* meeting = glXChooseFBConfig(display, DefaultScreen(display), meetingRequest, &meetingCount);
    std::unordered_set<GLXFBConfig> meetingSet;
    for (int index = 0; meeting && index < meetingCount; ++index) {
        meetingSet.insert(meeting[index]);
    }
    if (meeting) {
        XFree(meeting);
    }
    bool anyMet = false;
    for (int index = 0; index < count; ++index) {
        bool meets = meetingSet.count(configs[index]) != 0;
        anyMet = anyMet || meets;
        offers->push_back(meets ? ReadFormatOffer(display, configs[index], true, false) : PixelFormatOffer{});
    }
    if (!anyMet) {
        offers->clear();
        for (int index = 0; index < count; ++index) {
            offers->push_back(ReadFormatOffer(display, configs[index], false, false));
        }
    }
}

// The display's GLX configurations, in GLX's order, as pixel-format offers:
// with a request all of them, read as far as the choice needs; else only
// the given format's (the vector then holds it alone). False (with the
// cause on standard error) when there are none to read or no such format.
static bool ReadFormatOffers(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* request, int format,
                             std::vector<PixelFormatOffer>* offers)
{
    Display* display = X11DisplayOf(window);
    if (!display) {
        return false;
    }
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    if (!configs || count <= 0) {
        ReportFailure("glXGetFBConfigs", "no configuration");
        if (configs) {
            XFree(configs);
        }
        return false;
    }
    bool found = request || (format >= 1 && format <= count);
    if (request) {
        ReadAllFormatOffers(display, configs, count, *request, offers);
    } else if (found) {
        offers->push_back(ReadFormatOffer(display, configs[format - 1], false, true));
    }
    XFree(configs);
    return found;
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request)
{
    if (InjectedFailure("ChoosePixelFormat")) {
        return 0;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    std::vector<PixelFormatOffer> offers;
    if (!window || !request || !ReadFormatOffers(window, request, 0, &offers)) {
        return 0;
    }
    int format = ChooseClosestFormat(offers.data(), offers.size(), *request);
    if (format == 0) {
        ReportFailure("glXGetFBConfigs", "no configuration meets the requested pixel format");
    }
    return format;
}

BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (InjectedFailure("SetPixelFormat")) {
        return FALSE;
    }
    PlatformWindow* window = FindDeviceContextWindow(deviceContext);
    if (window && window->pixelFormat != 0) {
        // As Win32: the format it has again changes nothing; another is refused.
        return window->pixelFormat == format ? TRUE : FALSE;
    }
    // Only the chosen configuration is read: ChoosePixelFormat read them all.
    std::vector<PixelFormatOffer> offers;
    if (!window || format < 1 || !ReadFormatOffers(window, nullptr, format, &offers) || !offers[0].windowRgba) {
        return FALSE;
    }
    // SDL picks the GL visual when it makes a window, so the still hidden
    // window is made again with the format's sizes.
    const PixelFormatOffer& sizes = offers[0];
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sizes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sizes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sizes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, sizes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, sizes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, sizes.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_Window* remade = MakeSdlWindow(window);
    if (!remade) {
        return FALSE;
    }
    if (window->shown) {
        SDL_ShowWindow(remade);
    }
    SDL_DestroyWindow(window->sdlWindow);
    window->sdlWindow = remade;
    window->pixelFormat = format;
    return TRUE;
}
