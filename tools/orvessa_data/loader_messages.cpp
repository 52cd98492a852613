// The platform layer's link-time seams as the tool needs them: the bitmap
// loader's message box becomes a line the check prints, and no operation is
// ever made to fail. The tool links these instead of the program's boxes, so
// checking a folder never opens a window.
#include "tools/orvessa_data/loader_messages.h"

#include "platform/seams.h"
#include "platform/win32.h"
#ifdef _WIN32
// On Windows the seam has a name of its own, user32 keeping MessageBoxA;
// under this header the definition below is the seam's.
#include "platform/windows/message_box.h"
#endif

// The text of the last box; check reads it right after each load.
static std::string lastLoaderMessage;

int MessageBoxA(HWND, LPCSTR text, LPCSTR, UINT type)
{
    lastLoaderMessage = text ? text : "";
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

bool InjectedFailure(const char*)
{
    return false;
}

// The message, its trailing newline dropped (the loader's open failure ends with one).
std::string TakeLoaderMessage()
{
    std::string message;
    message.swap(lastLoaderMessage);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}
