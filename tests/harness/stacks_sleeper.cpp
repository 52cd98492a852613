// Sleeps past the tests' watchdog, for the stacks test to read what it writes.
#include <chrono>
#include <thread>

// Named, so that its frame is found in the stacks.
__attribute__((noinline)) void SleepPastTheWatchdog()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

int main()
{
    SleepPastTheWatchdog();
    return 0;
}
