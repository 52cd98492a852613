// Every test program's watchdog: shortly before the test runner's time limit
// (ORVESSA_TEST_TIME_LIMIT seconds, 600 unless told, as scripts/test gives
// CTest) the stacks of the test and of the program it drives go to the
// test's output, so that a hang the runner kills still tells where it stood.
#include <cstdlib>

#include "harness/stacks.h"

namespace {

// Time for gdb to walk both processes before the runner's kill.
const int MARGIN_SECONDS = 30;

int TimeLimitSeconds()
{
    const char* told = getenv("ORVESSA_TEST_TIME_LIMIT");
    int seconds = told ? atoi(told) : 0;
    return seconds > 0 ? seconds : 600;
}

const bool started = (StartStackWatchdog(TimeLimitSeconds() - MARGIN_SECONDS), true);

}  // namespace
