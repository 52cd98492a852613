// MessageBoxA over SDL's message box, with standard error as the fallback
// when no box can be shown (no display, no fonts).
#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_video.h"
#include "platform/win32.h"

// The SDL box flag for the Win32 icon kind.
static Uint32 BoxFlagsOfIcon(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// A modal box with OK (Return and Escape) or Yes (Return) and No (Escape).
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "";
    bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    const SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
    };
    const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = BoxFlagsOfIcon(type);
    box.window = nullptr;
    box.title = shownCaption;
    box.message = shownText;
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : okButton;
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) == 0) {
        // A box closed without a button (-1) takes the Escape answer.
        return answer == -1 ? (yesNo ? IDNO : IDOK) : answer;
    }
    ReportFailure("SDL_ShowMessageBox", SDL_GetError());
    fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    return yesNo ? IDNO : IDOK;
}
