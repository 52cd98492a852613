// The programs' side of the failure seam (orvessa and orvessa-data): no
// operation is ever made to fail. Tests link their own version that fails a
// named operation on request.
#include "seams/faults.h"

bool InjectedFailure(const char*)
{
    return false;
}
