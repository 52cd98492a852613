// The tool's side of the failure seam: no operation is ever made to fail.
// The tool links the silent bitmap loader only, so it needs no message box
// and checking a folder never opens a window.
#include "platform/seams.h"

bool InjectedFailure(const char*)
{
    return false;
}
