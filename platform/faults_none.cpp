// The program's side of the failure seam: no operation is ever made to fail.
#include "platform/seams.h"

// Tests link their own version that fails a named operation on request.
bool InjectedFailure(const char*)
{
    return false;
}
