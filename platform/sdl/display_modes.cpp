// ChangeDisplaySettingsA over SDL's list of display modes. An X server
// cannot change its depth, so an accepted mode is the one the next WS_POPUP
// window runs fullscreen in, until the desktop's is asked for back.
// The calls' contracts stand beside their prototypes in platform/win32.h.
#include <cstdio>

#include "seams/faults.h"
#include "platform/sdl/sdl_video.h"

// Whether an offered mode is the requested size with at least the requested depth.
static bool ModeFits(const SDL_DisplayMode& offered, const DEVMODEA& mode)
{
    bool sizeFits = (!(mode.dmFields & DM_PELSWIDTH) || DWORD(offered.w) == mode.dmPelsWidth) &&
                    (!(mode.dmFields & DM_PELSHEIGHT) || DWORD(offered.h) == mode.dmPelsHeight);
    bool depthFits = !(mode.dmFields & DM_BITSPERPEL) ||
                     DWORD(SDL_BITSPERPIXEL(offered.format)) >= mode.dmBitsPerPel;
    return sizeFits && depthFits;
}

// Puts every fullscreen window back to the desktop's mode.
static void RestoreDesktopMode()
{
    platform.modeChanged = false;
    for (PlatformWindow* window : platform.windows) {
        if (window->sdlFlags & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(window->sdlWindow, 0);
        }
    }
}

// Without CDS_FULLSCREEN Win32 would make the mode the desktop's; here every
// accepted mode is for the next fullscreen window, so the flags are not read.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD)
{
    if (InjectedFailure("ChangeDisplaySettingsA")) {
        return DISP_CHANGE_FAILED;
    }
    if (!mode) {
        RestoreDesktopMode();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!EnsureVideo()) {
        return DISP_CHANGE_FAILED;
    }
    int count = SDL_GetNumDisplayModes(0);
    if (count < 0) {
        ReportFailure("SDL_GetNumDisplayModes", SDL_GetError());
        return DISP_CHANGE_BADMODE;
    }
    for (int index = 0; index < count; ++index) {
        SDL_DisplayMode offered;
        if (SDL_GetDisplayMode(0, index, &offered) == 0 && ModeFits(offered, *mode)) {
            platform.fullscreenMode = offered;
            platform.modeChanged = true;
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    char cause[128];
    snprintf(cause, sizeof cause, "no %lux%lu mode of at least %lu bits per pixel",
             (unsigned long)mode->dmPelsWidth, (unsigned long)mode->dmPelsHeight,
             (unsigned long)mode->dmBitsPerPel);
    ReportFailure("SDL_GetDisplayMode", cause);
    return DISP_CHANGE_BADMODE;
}
