// The program's message boxes: user32's own, with standard error as the
// fallback when no box can be shown (no desktop to show it on).
#include "platform/win32.h"

#include <cstdio>

// From here on MessageBoxA is user32's again; the seam goes by its own name.
#undef MessageBoxA

// A modal box owned by the given window; when the system shows none, the
// caption and text go to standard error and the answer is the Escape one.
// Every answer is a button's number, from IDOK (1) up: a failure is 0 (on
// Wine without a display, -1).
int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "";
    int answer = MessageBoxA(owner, shownText, shownCaption, type);
    if (answer > 0) {
        return answer;
    }
    fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    fflush(stderr);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}
